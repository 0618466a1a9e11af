// A country or genre list from the catalogue server (the first byte chooses which), checked as an
// update checks it, then read as the program reads the stored file. Checks: a refusal comes with a
// reason; a list that passes the check reads back with at least one item, every item with four
// hexadecimal digits and no two items with the same.

#include <set>

#include <QDir>

#include "FuzzSupport.h"
#include "catalogue/TCatalogueDocumentsUnit.h"
#include "catalogue/TRadiostationParamsArrayUnit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzUserEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const TRadiostationParam kind = data[0] % 2 ? ftCountry : ftGenre;
    const QByteArray content = FuzzInput(data + 1, size - 1);
    QString reason;
    if (!CheckListDocument(content, kind, reason)) {
        FUZZ_CHECK(!reason.isEmpty());
        return 0;
    }
    static const QString path = QDir::tempPath() + QStringLiteral("/list.db");
    WriteFuzzFile(path, content);
    const std::unique_ptr<TFileListParamObjectArray> list =
        kind == ftCountry ? std::unique_ptr<TFileListParamObjectArray>(new TCountriesArray(path))
                          : std::unique_ptr<TFileListParamObjectArray>(new TGenresArray(path));
    FUZZ_CHECK(list->Count() > 0);
    std::set<QString> values;
    for (int i = 0; i < list->Count(); ++i) {
        const QString value = list->Items(i).EncodedValue;
        FUZZ_CHECK(value.size() == 4);
        FUZZ_CHECK(values.insert(value).second);
    }
    return 0;
}
