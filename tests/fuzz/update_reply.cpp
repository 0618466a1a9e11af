// The update site's reply as the update check reads it: decoded as UTF-8, split into the offered
// version and the changes, the version read and compared with the program's. Checks: nothing of the
// reply that reaches the offer holds a control character other than tab, CR and LF; a version that
// reads back is written as four numbers and reads again to the same.

#include <QStringDecoder>

#include "FuzzSupport.h"
#include "update/Updater.h"

namespace {

bool HasShownControl(const QString& text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != u'\t' && code != u'\r' && code != u'\n') || (code >= 0x7F && code <= 0x9F))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    const QString reply = decoder.decode(FuzzInput(data, size));
    const TUpdateOffer offer = ParseUpdateReply(reply);
    FUZZ_CHECK(!HasShownControl(offer.VersionLine) && !HasShownControl(offer.ChangesText));
    const std::optional<TApplicationVersion> version = ParseUpdateVersion(offer.VersionLine);
    if (version) {
        const std::optional<TApplicationVersion> again = ParseUpdateVersion(version->ToString());
        FUZZ_CHECK(again && again->ToString() == version->ToString());
        FUZZ_CHECK(!IsNewerVersion(*version, *version));
        [[maybe_unused]] const bool newer = IsNewerVersion(*version, GetApplicationVersion());
    }
    return 0;
}
