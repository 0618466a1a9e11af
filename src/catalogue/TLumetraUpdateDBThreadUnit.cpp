/*
 * Runs one catalogue update on a worker thread: takes the update lock, recovers what a killed
 * update left, downloads three documents into the update folder, converts the stations document
 * into a dataset and replaces the three catalogue files together. Every failure goes through Fail,
 * which records the reason and detail and returns wrFail; exceptions become ufUnexpected, and the
 * update folder is removed whatever the outcome. State, conversion progress and the end reach
 * their handlers through RunOnMainThread. Abort sets a flag that is checked before each download
 * and each converted record, and passes the abort to the download callback published at that
 * moment.
 */
#include "catalogue/TLumetraUpdateDBThreadUnit.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtDebug>

#include "catalogue/TCatalogueDocumentsUnit.h"
#include "catalogue/TCatalogueReplacementUnit.h"
#include "catalogue/TLumetraDBStructureUnit.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "core/TLumetraServerHostsUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/messages/TMainThread.h"

// Set at the start of run and cleared only after FinishWork has returned.
std::atomic<bool> IsDBUpdateRunning{false};

namespace {

// Rounds to the nearest integer, halves to even.
std::uint8_t RoundPercent(double value)
{
    // nearbyint follows the default rounding mode, so 2.5 gives 2 and 3.5 gives 4; the values
    // passed here lie in 0..100.
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

struct TStationField
{
    const char16_t* Name;
    QString TStationRecord::*Value;
};

// One table gives both the fields checked in the field definitions and the record members copied
// into them, so the two cannot drift apart.
constexpr TStationField KStationFields[] = {
    {u"ID", &TStationRecord::ID},           {u"Bitrates", &TStationRecord::Bitrates},
    {u"Country", &TStationRecord::Country}, {u"Genre", &TStationRecord::Genre},
    {u"Title", &TStationRecord::Title},
};

// The field definitions of the new catalogue: those of the current catalogue, else of its backup copy,
// when it can be read and has the fields the conversion fills; else the program's own. So nothing is
// needed from a damaged catalogue.
TFieldDefs NewCatalogueFieldDefs()
{
    for (const QString& path :
         {TLumetraPathManager::GetStationsDBFilePath(), TLumetraPathManager::GetStationsDBBackupFilePath()}) {
        try {
            TDataSet current;
            // A file that cannot be loaded throws; the catch logs it and the loop goes on to the
            // next path.
            current.LoadFromFile(path);
            const TFieldDefs& defs = current.FieldDefs();
            if (std::all_of(std::begin(KStationFields), std::end(KStationFields),
                            [&defs](const TStationField& field) { return defs.IndexOf(field.Name) >= 0; }))
                return defs;
            qWarning().noquote() << path << "lacks a field of the catalogue";
        } catch (const std::exception& error) {
            qWarning().noquote() << "The new catalogue takes no fields from" << path << ":" << error.what();
        }
    }
    // Reached when neither the catalogue nor its backup is usable.
    return StationsDBFieldDefs();
}

// The text shortened to the field's size, never between the two halves of a surrogate pair.
QString FitToField(const QString& text, const TField& field)
{
    // Size counts UTF-16 units; a size of 0 or less applies no limit.
    const int size = field.Def().Size;
    if (size <= 0 || text.size() <= size)
        return text;
    // Example: size 4 with a high surrogate at index 3 gives the first 3 units, so no half of a
    // pair is kept.
    const bool splitsPair = text.at(size - 1).isHighSurrogate();
    return text.left(splitsPair ? size - 1 : size);
}

QByteArray ReadListDocument(const QString& path)
{
    QFile file(path);
    // At most one byte more than KListDocumentMaxBytes is read, so an oversized file still reads
    // as longer than the limit; a file that cannot be opened gives an empty array to the check.
    return file.open(QIODevice::ReadOnly) ? file.read(KListDocumentMaxBytes + 1) : QByteArray();
}

} // namespace

struct TLumetraDBUpdateThread::TTempFiles
{
    QString Stations;
    QString Countries;
    QString Genres;
    QString Converted;
};

TLumetraDBUpdateThread::TLumetraDBUpdateThread(TOnUpdateDBThreadSetState onSetState,
                                               TOnDBUpdateProgress onProgress, TOnDBUpdateEnd onDBUpdateEnd)
    : FOnSetState(std::move(onSetState)), FOnProgress(std::move(onProgress)),
      FOnDBUpdateEnd(std::move(onDBUpdateEnd))
{
    // The object lives on the main thread, so deleteLater runs there through its event loop once
    // run has returned.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TLumetraDBUpdateThread::~TLumetraDBUpdateThread()
{
    // Blocks until run has returned, so no member is destroyed while the update thread still uses
    // it.
    wait();
}

void TLumetraDBUpdateThread::Abort()
{
    // The flag is set before the callback is read, so a download whose callback is published after
    // this read still sees it in its start handler.
    IsAborted = true;
    // The slot is empty while no download runs; then only the flag acts.
    if (const std::shared_ptr<TDownloadCallBack> callback = DownloadCallback.load())
        callback->Abort();
}

void TLumetraDBUpdateThread::run()
{
    IsDBUpdateRunning = true;
    // The lock is released when it goes out of scope at the end of run, after the end event; when
    // it cannot be taken no file is touched.
    TCatalogueUpdateLock lock;
    const TUpdateDBThreadWorkResult result =
        lock.TryLock()
            ? WorkHoldingLock()
            : Fail(TUpdateDBFailure::ufBusy, QStringLiteral("another catalogue update is running"));
    FinishWork(result);
    IsDBUpdateRunning = false;
}

TUpdateDBThreadWorkResult TLumetraDBUpdateThread::WorkHoldingLock()
{
    const QString folder = GetCatalogueUpdateFolderPath();
    TUpdateDBThreadWorkResult result = TUpdateDBThreadWorkResult::wrFail;
    try {
        // Recovery runs inside the try, so an exception from it ends the update as ufUnexpected.
        RecoverCatalogueFiles(CatalogueTargetFiles());
        // mkpath also succeeds when the folder already exists.
        if (QDir().mkpath(folder) && QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath()))
            result = Work({folder + QStringLiteral("stations.json"), folder + QStringLiteral("country.json"),
                           folder + QStringLiteral("genre.json"), folder + QStringLiteral("stations.db")});
        else
            result =
                Fail(TUpdateDBFailure::ufReplace, QStringLiteral("cannot create the folders of the update"));
    } catch (const std::exception& error) {
        result = Fail(TUpdateDBFailure::ufUnexpected, QString::fromUtf8(error.what()));
    } catch (...) {
        result = Fail(TUpdateDBFailure::ufUnexpected, QStringLiteral("unknown error"));
    }
    // Runs after every path through the try, so the downloads never outlive the update.
    QDir(folder).removeRecursively();
    return result;
}

TUpdateDBThreadWorkResult TLumetraDBUpdateThread::Work(const TTempFiles& files)
{
    const TUpdateDBThreadWorkResult downloaded = DownloadDocuments(files);
    if (downloaded != TUpdateDBThreadWorkResult::wrSuccess)
        return downloaded;

    SetState(TUpdateDBThreadState::tsConvertingStations);
    // ConvertStations has already called Fail before returning crFail, so the reason is kept.
    switch (ConvertStations(files.Stations, files.Converted)) {
    case TConvertingResult::crSuccess:
        break;
    case TConvertingResult::crAborted:
        return TUpdateDBThreadWorkResult::wrAborted;
    case TConvertingResult::crFail:
        return TUpdateDBThreadWorkResult::wrFail;
    }

    SetState(TUpdateDBThreadState::tsReplacingFiles);
    const QStringList targets = CatalogueTargetFiles();
    QString reason;
    // The pairs give each new file with its target; past this point IsAborted is no longer
    // checked.
    if (!ReplaceCatalogueFiles(
            {{files.Converted, targets[0]}, {files.Countries, targets[1]}, {files.Genres, targets[2]}},
            reason))
        return Fail(TUpdateDBFailure::ufReplace, reason);
    try {
        // A failure to record the date is swallowed and the result stays wrSuccess.
        TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    } catch (...) {
        // The files are in place: the update succeeded even when its date cannot be recorded.
    }
    return TUpdateDBThreadWorkResult::wrSuccess;
}

// Downloads the three documents and checks the two lists, which are stored as they are.
TUpdateDBThreadWorkResult TLumetraDBUpdateThread::DownloadDocuments(const TTempFiles& files)
{
    struct TDocument
    {
        TUpdateDBThreadState State;
        const char* PathAndQuery;
        // A reference into files, which outlives the loop.
        const QString& FileName;
        std::int64_t MaxBytes;
        const char* Name;
    };
    const TDocument documents[] = {
        {TUpdateDBThreadState::tsLoadingStations, "/convert/?format=json", files.Stations,
         KStationsDocumentMaxBytes, "stations document"},
        {TUpdateDBThreadState::tsLoadingCountries, "/country/", files.Countries, KListDocumentMaxBytes,
         "country list"},
        {TUpdateDBThreadState::tsLoadingGenres, "/genre/", files.Genres, KListDocumentMaxBytes, "genre list"},
    };
    for (const TDocument& document : documents) {
        // The state is announced before the abort check, so the last state shown is the step that
        // was about to start.
        SetState(document.State);
        if (IsAborted)
            return TUpdateDBThreadWorkResult::wrAborted;
        const THttpResult result = Download(document.State, QLatin1String(document.PathAndQuery),
                                            document.FileName, document.MaxBytes);
        // An aborted download ends the work as wrAborted, not as a failure.
        if (result.Code == E_ABORT)
            return TUpdateDBThreadWorkResult::wrAborted;
        if (result.Code != S_OK)
            return Fail(TUpdateDBFailure::ufDownload,
                        QStringLiteral("the %1 could not be downloaded: %2")
                            .arg(QLatin1String(document.Name), result.ErrorText));
        // The stations document is checked later, when ConvertStations loads it.
        if (document.State == TUpdateDBThreadState::tsLoadingStations)
            continue;
        QString reason;
        const TRadiostationParam list =
            document.State == TUpdateDBThreadState::tsLoadingCountries ? ftCountry : ftGenre;
        if (!CheckListDocument(ReadListDocument(document.FileName), list, reason))
            return Fail(TUpdateDBFailure::ufBadDocument,
                        QStringLiteral("the %1 is refused: %2").arg(QLatin1String(document.Name), reason));
    }
    return TUpdateDBThreadWorkResult::wrSuccess;
}

THttpResult TLumetraDBUpdateThread::Download(TUpdateDBThreadState state, const QString& pathAndQuery,
                                             const QString& fileName, std::int64_t maxBytes)
{
    const QString url = QStringLiteral("http://") + TLumetraServerHosts::CatalogueHost() + pathAndQuery;
    // The start handler runs on the main thread after the callback is published, so an abort
    // requested just before that is not lost.
    return DownloadFileWithCallback(
        AddRandomQueryParam(url), fileName, maxBytes, DownloadCallback,
        [this, state](TDownloadCallBack&, std::uint8_t percent) { DownloadProgressEvent(state, percent); },
        [this] {
            if (IsAborted)
                Abort();
        },
        FDownloadTimeouts);
}

TConvertingResult TLumetraDBUpdateThread::ConvertStations(const QString& jsonSourcePath,
                                                          const QString& destBasePath)
{
    TStationsDocument document;
    QString reason;
    // Loading is limited to KStationsDocumentMaxBytes; a refused document ends as ufBadDocument.
    if (!document.Load(jsonSourcePath, KStationsDocumentMaxBytes, reason)) {
        Fail(TUpdateDBFailure::ufBadDocument, QStringLiteral("the stations document is refused: ") + reason);
        return TConvertingResult::crFail;
    }
    TDataSet stations;
    // The field definitions must be set before CreateDataSet builds the dataset.
    stations.FieldDefs() = NewCatalogueFieldDefs();
    stations.CreateDataSet();
    const int count = document.Count();
    // An abort stops the loop before the next record; the partly built dataset is then dropped
    // without saving.
    for (int i = 0; i < count && !IsAborted; ++i) {
        // A single bad record refuses the whole document, and nothing is saved.
        const std::optional<TStationRecord> station = document.Station(i, reason);
        if (!station) {
            Fail(TUpdateDBFailure::ufBadDocument,
                 QStringLiteral("the stations document is refused: ") + reason);
            return TConvertingResult::crFail;
        }
        stations.Append();
        for (const TStationField& field : KStationFields) {
            TField& target = stations.FieldByName(field.Name);
            target.SetAsString(FitToField((*station).*field.Value, target));
        }
        stations.Post();
        // i is zero-based, so the last report is for (count - 1) / count; with count 0 the loop
        // never runs and nothing divides by zero.
        OnConvertRecord(i, count);
    }
    if (IsAborted)
        return TConvertingResult::crAborted;
    // An exception from the save reaches the catch in WorkHoldingLock and becomes ufUnexpected.
    stations.SaveToFile(destBasePath);
    return TConvertingResult::crSuccess;
}

TUpdateDBThreadWorkResult TLumetraDBUpdateThread::Fail(TUpdateDBFailure failure, const QString& detail)
{
    // Each call overwrites the previous failure, so the last reason wins.
    FFailure = failure;
    FFailureDetail = detail;
    qWarning().noquote() << "The catalogue update failed:" << detail;
    return TUpdateDBThreadWorkResult::wrFail;
}

void TLumetraDBUpdateThread::SetState(TUpdateDBThreadState state)
{
    RunOnMainThread([this, state] {
        if (FOnSetState)
            FOnSetState(*this, state);
    });
}

void TLumetraDBUpdateThread::DownloadProgressEvent(TUpdateDBThreadState state, std::uint8_t downloadPercent)
{
    std::uint8_t overall = 0;
    switch (state) {
    case TUpdateDBThreadState::tsLoadingStations:
        // Example: the stations download at 50% gives round(15.0) = 15; the country list at 50%
        // gives 30 + round(2.5) = 32 with halves to even; the genre list at 100% gives 40.
        overall = RoundPercent(downloadPercent * 30.0 / 100);
        break;
    case TUpdateDBThreadState::tsLoadingCountries:
        overall = 30 + RoundPercent(downloadPercent * 5.0 / 100);
        break;
    case TUpdateDBThreadState::tsLoadingGenres:
        overall = 35 + RoundPercent(downloadPercent * 5.0 / 100);
        break;
    // Other states give 0; Download is only called with the three download states.
    default:
        break;
    }
    // Called directly from the download's progress handler, without RunOnMainThread.
    if (FOnProgress)
        FOnProgress(*this, overall);
}

void TLumetraDBUpdateThread::OnConvertRecord(int index, int count)
{
    // Example: with 200 records, index 1 gives 0.5 and rounds to 0, index 3 gives 1.5 and rounds
    // to 2.
    const std::uint8_t percent = RoundPercent(static_cast<double>(index) / count * 100);
    // Only a change of percent is reported; since the field starts at 0, the first record sends
    // nothing.
    if (percent == FCurrentConvertingPercent)
        return;
    FCurrentConvertingPercent = percent;
    // Example: percent 50 gives 40 + 30 = 70, percent 99 gives 40 + round(59.4) = 99.
    const std::uint8_t overall = 40 + RoundPercent(percent * 60.0 / 100);
    RunOnMainThread([this, overall] {
        if (FOnProgress)
            FOnProgress(*this, overall);
    });
}

void TLumetraDBUpdateThread::FinishWork(TUpdateDBThreadWorkResult workResult)
{
    // Called once, from run, whatever the result.
    RunOnMainThread([this, workResult] {
        if (FOnDBUpdateEnd)
            FOnDBUpdateEnd(*this, workResult);
    });
}
