/*
 * Implements the stations command. It parses filter options, opens the catalogue databases, builds
 * the stations, favourites or history view, applies the filter, and prints the matching rows
 * followed by each facet's entries with their counts. For the length of the command, a global
 * LocalizationManager is set to the stored language and released afterwards. An interrupted
 * catalogue update is recovered before the databases are opened. Errors while opening or listing
 * go to the error output with exit code 1, after the rows already printed are flushed.
 */
#include "cli/TCliStationsCommand.h"

#include <memory>
#include <optional>

#include <QFileInfo>

#include "catalogue/ELMExceptionUnit.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDataBasesUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"

namespace {

// -1 is the value kept when the option is absent.
struct TStationsOptions
{
    QString Title;
    int Country = -1;
    int Genre = -1;
    int Bitrate = -1;
    int Time = -1;
    bool Favourites = false;
    bool History = false;
};

// --favourites and --history take no value. Every other name consumes the next argument, which
// must parse as an integer except for --title.
std::optional<TStationsOptions> ParseOptions(const QStringList& arguments)
{
    TStationsOptions options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& name = arguments[i];
        if (name == QLatin1String("--favourites")) {
            options.Favourites = true;
            continue;
        }
        if (name == QLatin1String("--history")) {
            options.History = true;
            continue;
        }
        if (i + 1 >= arguments.size())
            return std::nullopt;
        const QString value = arguments[++i];
        bool ok = true;
        if (name == QLatin1String("--title"))
            options.Title = value;
        else if (name == QLatin1String("--country"))
            options.Country = value.toInt(&ok);
        else if (name == QLatin1String("--genre"))
            options.Genre = value.toInt(&ok);
        else if (name == QLatin1String("--bitrate"))
            options.Bitrate = value.toInt(&ok);
        else if (name == QLatin1String("--time"))
            options.Time = value.toInt(&ok);
        else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    // Rejects --favourites together with --history, --time without --history, and --bitrate with
    // --history, since the history view filters by time instead of bitrate. For example,
    // "--history --time 2" passes and "--time 2" alone fails.
    const bool valid = !(options.Favourites && options.History) && (options.Time == -1 || options.History) &&
                       (options.Bitrate == -1 || !options.History);
    return valid ? std::optional(options) : std::nullopt;
}

// Each entry is printed with its zero-based index, which is the number the filter options take,
// followed by its value and counter.
void PrintFacet(const TCustomParamObjectArray& list, QTextStream& out)
{
    out << list.GetTotalItemCaption() << ":\n";
    for (int i = 0; i < list.Count(); ++i)
        out << "  " << i << "\t" << list.Param(i).Value << " - " << list.Param(i).Counter << "\n";
}

void PrintRows(TCustomLumetraDBData& data, QTextStream& out)
{
    for (int row = 0; row < data.RecordCount(); ++row) {
        // Row numbers start at 1. Country and genre are stored as IDs and decoded through the
        // facet lists.
        out << row + 1 << "\t" << data.GetTitle(row) << "\t" << data.Countries().DecodeValue(data.GetCountry(row))
            << "\t" << data.Genres().DecodeValue(data.GetGenre(row)) << "\t" << data.GetBitrates(row) << "\n";
    }
}

void ApplyCommonChoices(TCustomStationsFilter& filter, const TStationsOptions& options)
{
    filter.SetTitleFilter(options.Title);
    filter.SetCountryID(options.Country);
    filter.SetGenreID(options.Genre);
}

// Each branch sets the filter, refreshes the counters and applies the filter before printing rows
// and facets. The history branch uses a time facet where the other views use bitrates.
void ListStations(TLumetraDataBases& dataBases, const TStationsOptions& options, QTextStream& out)
{
    if (options.History) {
        TLumetraHistoryDBData history(dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB);
        ApplyCommonChoices(history.Filter(), options);
        history.Filter().SetTimeID(options.Time);
        history.Filter().RefreshCounters();
        history.Filter().ApplyFilter();
        PrintRows(history, out);
        PrintFacet(history.Countries(), out);
        PrintFacet(history.Genres(), out);
        PrintFacet(history.Times(), out);
        return;
    }
    // The favourites view and the full station list share TLumetraDBData's filter and facet
    // interface, so one path serves both.
    std::unique_ptr<TLumetraDBData> data;
    if (options.Favourites)
        data = std::make_unique<TLumetraFavouritesDBData>(dataBases.StationsDB, dataBases.FavouritesDB,
                                                          dataBases.HistoryDB);
    else
        data = std::make_unique<TLumetraStationsDBData>(dataBases.StationsDB, dataBases.FavouritesDB,
                                                        dataBases.HistoryDB);
    ApplyCommonChoices(data->Filter(), options);
    data->Filter().SetBitrateID(options.Bitrate);
    data->Filter().RefreshCounters();
    data->Filter().ApplyFilter();
    PrintRows(*data, out);
    PrintFacet(data->Countries(), out);
    PrintFacet(data->Genres(), out);
    PrintFacet(data->Bitrates(), out);
}

// A data file that could not be opened is damaged, or missing when it does not exist (before
// "kolvena -install"); a missing file with a backup copy has been restored by then.
QString FileErrorText(const ELMCorruptedFile& error)
{
    // A file that exists but failed to open is reported with the exception's own text. A missing
    // file is reported by name, together with the user data folder.
    if (QFileInfo::exists(error.FilePath()))
        return QString::fromUtf8(error.what());
    return QStringLiteral("%1 is missing from %2; \"kolvena -install\" prepares the data files")
        .arg(error.FileName(), TLumetraPathManager::GetUserDataFolderPath());
}

} // namespace

int RunStationsCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const std::optional<TStationsOptions> options = ParseOptions(arguments);
    if (!options)
        return KUsageError;
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>();
    LocalizationManager->SetActiveLCID(static_cast<std::uint32_t>(TLumetraRegistrySettings::ActiveLCID()));
    int exitCode = 0;
    // Runs before Open, so the databases opened are the ones the recovery leaves in place.
    RecoverInterruptedCatalogueUpdate();
    try {
        TLumetraDataBases dataBases;
        dataBases.Open();
        ListStations(dataBases, *options, out);
    } catch (const ELMCorruptedFile& error) {
        // Output is flushed first so the rows already printed appear before the error message.
        out.flush();
        err << "kolvena-cli: " << FileErrorText(error) << "\n";
        exitCode = 1;
    } catch (const std::exception& error) {
        out.flush();
        err << "kolvena-cli: " << QString::fromUtf8(error.what()) << "\n";
        exitCode = 1;
    }
    // The catches set the exit code instead of returning, so the global manager is released on
    // every path.
    LocalizationManager.reset();
    return exitCode;
}
