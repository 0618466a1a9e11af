// A language file (".lmlang") as the program reads it when it lists and loads the languages, and the
// flag picture inside it. Checks: a file is either refused with the localization's own error or gives a
// language whose flag is a whole PNG picture; the picture check itself takes any bytes.

#include <QBuffer>

#include "FuzzSupport.h"
#include "localization/LumetraLocalizationUnit.h"
#include "localization/TPngCheck.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content = FuzzInput(data, size);
    if (const std::optional<QSize> picture = CheckPng(content))
        FUZZ_CHECK(picture->width() > 0 && picture->height() > 0);
    QBuffer buffer;
    buffer.setData(content);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    try {
        const TLumetraFileParser parser(buffer);
        const std::unique_ptr<TLocalization> language = parser.CreateLocalization();
        const auto* lumetra = dynamic_cast<const TLumetraLocalization*>(language.get());
        FUZZ_CHECK(lumetra != nullptr);
        FUZZ_CHECK(CheckPng(lumetra->FlagPNG()).has_value());
    } catch (const ELocalizationError&) {
    }
    return 0;
}
