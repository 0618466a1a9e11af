// kolvena-catalogue-generator: writes the catalogue files the program ships, or a large made-up
// catalogue for measurements.
//
//   kolvena-catalogue-generator --sources DIR [--server-documents DIR] OUTDIR
//   kolvena-catalogue-generator --synthetic N --seed S OUTDIR

#include <cstdio>
#include <exception>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "catalogue_generator/TCatalogueFiles.h"
#include "catalogue_generator/TCatalogueSources.h"
#include "catalogue_generator/TSyntheticCatalogue.h"

namespace {

// Prints the message after the program's name on stderr and returns exit status 1, so every error
// path can end with `return Fail(...)`.
int Fail(const QString& message)
{
    std::fprintf(stderr, "kolvena-catalogue-generator: %s\n", qPrintable(message));
    return 1;
}

// Parses base 10 into a 64-bit value and accepts it only if it lies in low..high inclusive. Empty
// or non-numeric text fails, and `value` is overwritten even when the result is false. For
// example, "300001" against high 300000 gives false.
bool ReadNumber(const QString& text, qint64 low, qint64 high, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok && value >= low && value <= high;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before `parser.process`, which reads its arguments and
    // exits on `--help` or an unknown option.
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sources(u"sources"_qs, u"Folder of countries.txt, genres.txt, stations.txt."_qs,
                                     u"DIR"_qs);
    const QCommandLineOption documents(u"server-documents"_qs,
                                       u"Also write the catalogue server's documents here."_qs, u"DIR"_qs);
    const QCommandLineOption synthetic(u"synthetic"_qs, u"Make up a catalogue of N stations."_qs, u"N"_qs);
    const QCommandLineOption seed(u"seed"_qs, u"Seed of the made-up catalogue."_qs, u"S"_qs, u"1"_qs);
    parser.addOptions({sources, documents, synthetic, seed});
    parser.addPositionalArgument(u"OUTDIR"_qs, u"Folder to write the program's data files to."_qs);
    parser.addHelpOption();
    parser.process(application);

    const QStringList positional = parser.positionalArguments();
    // Comparing the two `isSet` results rejects both the case where both options are given and the
    // case where neither is, so exactly one catalogue source is chosen.
    if (positional.size() != 1 || parser.isSet(sources) == parser.isSet(synthetic))
        return Fail(u"give OUTDIR and either --sources or --synthetic (see --help)"_qs);
    try {
        TCatalogue catalogue;
        if (parser.isSet(sources)) {
            catalogue = ReadCatalogueSources(parser.value(sources));
        } else {
            qint64 count = 0;
            qint64 seedValue = 0;
            if (!ReadNumber(parser.value(synthetic), 0, 300000, count))
                return Fail(u"--synthetic takes a station count in 0..300000"_qs);
            // The upper bound 0xFFFFFFFF is the largest `uint32_t`, and `qint64` can hold it, so
            // the cast below never truncates.
            if (!ReadNumber(parser.value(seed), 0, 0xFFFFFFFF, seedValue))
                return Fail(u"--seed takes a number in 0..4294967295"_qs);
            catalogue =
                MakeSyntheticCatalogue(static_cast<int>(count), static_cast<std::uint32_t>(seedValue));
        }
        // Shipped data is written before the server documents. If either writer throws, the
        // handler below turns the error into exit status 1, and any files already written stay in
        // place.
        WriteShippedData(catalogue, positional.first());
        if (parser.isSet(documents))
            WriteServerDocuments(catalogue, parser.value(documents));
    } catch (const std::exception& error) {
        return Fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
