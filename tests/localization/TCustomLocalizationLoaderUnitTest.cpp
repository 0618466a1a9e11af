/*
 * Tests the base loader: GetLocalization opens the source at an index through
 * GetLocalizationStream, hands the stream to the parser class, and passes failures of either step
 * on to the caller. TMemoryLoader serves byte arrays from memory and treats a null array as
 * unopenable. TFirstLineParser names the language after the first line of its source.
 */
#include "localization/TCustomLocalizationLoaderUnit.h"

#include <QBuffer>
#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

namespace {

// Takes the whole first line as the displayed name; an empty source is invalid.
class TFirstLineParser : public TCustomFileParser
{
public:
    using TCustomFileParser::TCustomFileParser;

    std::uint32_t GetLCID() const override { return 1; }
    QString GetDisplayedName() const override
    {
        // An empty source has no lines, so this throws rather than returning an empty name.
        if (FileStrings().isEmpty())
            throw ELocalizationError("No displayed name found in file");
        return FileStrings().first();
    }
    TLocalizationStringArray GetStrings() const override { return {}; }
};

// Sources held in memory; a null source cannot be opened.
class TMemoryLoader : public TCustomLocalizationLoader
{
public:
    explicit TMemoryLoader(QList<QByteArray> sources)
        : TCustomLocalizationLoader(FileParserClassOf<TFirstLineParser>()), FSources(std::move(sources))
    {}
    int Count() const override { return static_cast<int>(FSources.size()); }
    QString SourceName(int index) const override { return QStringLiteral("source %1").arg(index); }

protected:
    std::unique_ptr<QIODevice> GetLocalizationStream(int index) override
    {
        // QByteArray() is null while QByteArray("") is empty but not null, which lets a test
        // separate a stream failure from a parser failure.
        if (FSources.at(index).isNull())
            throw ELocalizationError("Cannot open");
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(FSources.at(index));
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }

private:
    QList<QByteArray> FSources;
};

} // namespace

TEST(TCustomLocalizationLoader, ReadsTheSourceAtTheIndexThroughItsParserClass)
{
    TMemoryLoader loader({"First\nrest", "Second"});

    EXPECT_EQ(loader.GetLocalization(1)->DisplayedName(), "Second");
    // The sources are read out of order to show that the index alone picks the source.
    EXPECT_EQ(loader.GetLocalization(0)->DisplayedName(), "First");
}

TEST(TCustomLocalizationLoader, PassesOnFailuresOfStreamAndParser)
{
    TMemoryLoader loader({QByteArray(), QByteArray("")});

    EXPECT_THROW(loader.GetLocalization(0), ELocalizationError);
    EXPECT_THROW(loader.GetLocalization(1), ELocalizationError);
}
