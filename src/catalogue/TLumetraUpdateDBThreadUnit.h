#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QString>
#include <QThread>

#include "catalogue/DownloadUtils.h"

enum class TUpdateDBThreadState
{
    tsLoadingStations,
    tsLoadingCountries,
    tsLoadingGenres,
    tsConvertingStations,
    tsReplacingFiles,
};

enum class TUpdateDBThreadWorkResult
{
    wrSuccess,
    wrFail,
    wrAborted,
};

enum class TConvertingResult
{
    crSuccess,
    crFail,
    crAborted,
};

class TLumetraDBUpdateThread;

using TOnUpdateDBThreadSetState =
    std::function<void(TLumetraDBUpdateThread& sender, TUpdateDBThreadState state)>;
using TOnDBUpdateProgress =
    std::function<void(TLumetraDBUpdateThread& sender, std::uint8_t dbUpdateProgressPercent)>;
using TOnDBUpdateEnd =
    std::function<void(TLumetraDBUpdateThread& sender, TUpdateDBThreadWorkResult workResult)>;

// Why an update ended with wrFail.
enum class TUpdateDBFailure
{
    ufNone,        // the update did not fail
    ufBusy,        // another catalogue update of this user runs (in this program or in kolvena-cli)
    ufDownload,    // a document could not be downloaded (the state at the end says which)
    ufBadDocument, // a document is not a valid stations document, country list or genre list
    ufReplace,     // the new files could not be put in place; the previous ones stay
    ufUnexpected,  // anything else
};

// True while an update thread works (from the start of its body until after its end event); written
// by the update thread, read by the update window.
extern std::atomic<bool> IsDBUpdateRunning;

// Refreshes the station catalogue ("stations.db"), the country list ("country.db") and the genre
// list ("genre.db") from the catalogue server: downloads the three documents into the update folder
// (GetCatalogueUpdateFolderPath), converts the stations document (one JSON object per line) into a
// dataset, and puts the three new files in place. On success it also records the date of the update
// (LastDBUpdateDateTime). The new files take effect at the next start.
//
// One update of a user runs at a time: an update holds the catalogue update lock from its start to
// its end, and one that cannot take it fails at once (ufBusy). Holding it, the update first finishes
// or undoes a replacement that a killed update left and removes the downloads it left; at its end it
// removes its own, whatever the outcome.
//
// The documents are data from a server and are checked whole before anything is replaced
// (TCatalogueDocumentsUnit): a stations document, country list or genre list that is cut short, not
// JSON, or holds a bad value fails the update (ufBadDocument) and no file changes. Texts longer than
// their field are shortened to fit. The new catalogue takes the field definitions of the current
// "stations.db", or of its copy in "Backup/" when the current one cannot be read, or the program's
// own when neither can: a damaged or missing catalogue is repaired by an update.
//
// The three files are replaced as one step (ReplaceCatalogueFiles): they are all old or all new,
// even when the process is killed while they are replaced.
//
// Life: created on the main thread and started with start(); the object deletes itself on the main
// thread (through its event loop) after the end event; one never started is deleted by its creator.
// The main thread must keep running its event loop until then, since every event is a blocking call
// into it.
class TLumetraDBUpdateThread : public QThread
{
public:
    // The handlers run on the main thread while the update thread waits: state at each step, overall
    // progress (0..100; the three downloads take 0..30, 30..35 and 35..40, the conversion 40..100),
    // and the end once with the result.
    TLumetraDBUpdateThread(TOnUpdateDBThreadSetState onSetState, TOnDBUpdateProgress onProgress,
                           TOnDBUpdateEnd onDBUpdateEnd);
    ~TLumetraDBUpdateThread() override;

    // Main thread, before start(): the time limits of each download.
    void SetDownloadTimeouts(const TDownloadTimeouts& timeouts) { FDownloadTimeouts = timeouts; }

    // Main thread, any time before the end event: stops the running download at its next progress
    // report, skips the downloads not yet started and the conversion of the remaining records; the
    // work then ends with wrAborted. Once the files are being replaced it has no effect.
    void Abort();

    // Why the update failed, and a description in English for logs and kolvena-cli; ufNone and empty
    // unless the result is wrFail. Written by the update thread before the end event; read in the end
    // handler or after it.
    TUpdateDBFailure Failure() const { return FFailure; }
    const QString& FailureDetail() const { return FFailureDetail; }

protected:
    void run() override;

private:
    struct TTempFiles;

    // Holding the update lock: recovers what a killed update left, works in the update folder and
    // removes it.
    TUpdateDBThreadWorkResult WorkHoldingLock();
    TUpdateDBThreadWorkResult Work(const TTempFiles& files);
    TUpdateDBThreadWorkResult DownloadDocuments(const TTempFiles& files);
    THttpResult Download(TUpdateDBThreadState state, const QString& pathAndQuery, const QString& fileName,
                         std::int64_t maxBytes);
    TConvertingResult ConvertStations(const QString& jsonSourcePath, const QString& destBasePath);
    TUpdateDBThreadWorkResult Fail(TUpdateDBFailure failure, const QString& detail);
    void SetState(TUpdateDBThreadState state);
    void DownloadProgressEvent(TUpdateDBThreadState state, std::uint8_t downloadPercent);
    void OnConvertRecord(int index, int count);
    void FinishWork(TUpdateDBThreadWorkResult workResult);

    const TOnUpdateDBThreadSetState FOnSetState;
    const TOnDBUpdateProgress FOnProgress;
    const TOnDBUpdateEnd FOnDBUpdateEnd;
    TDownloadTimeouts FDownloadTimeouts;                  // set before start, then read by the update thread
    std::uint8_t FCurrentConvertingPercent = 0;           // only touched by the update thread
    TDownloadCallBackSlot DownloadCallback;               // published by the update thread, read by Abort
    std::atomic<bool> IsAborted{false};                   // written by Abort, read by both threads
    TUpdateDBFailure FFailure = TUpdateDBFailure::ufNone; // written by the update thread before the end event
    QString FFailureDetail;                               // likewise
};
