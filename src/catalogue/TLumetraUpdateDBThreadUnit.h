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

// True while an update thread works (from the start of its body until after its end event); written
// by the update thread, read by the update window.
extern std::atomic<bool> IsDBUpdateRunning;

// Refreshes the station catalogue ("stations.db"), the country list ("country.db") and the genre
// list ("genre.db") from the catalogue server: downloads the three documents to temporary files,
// converts the stations document (one JSON object per line) into a dataset with the field
// definitions of the current "stations.db", and puts the three new files in place. On success it
// also records the date of the update (LastDBUpdateDateTime). The new files take effect at the next
// start.
//
// The replacement keeps the catalogue consistent: each new file is first written completely beside
// its target, then the targets are replaced one by one by renaming; when one of them fails, the files
// already replaced get their previous content back, so the three files are always all old or all new.
// Temporary files are removed whatever the outcome.
//
// The stations document is data from a server and is checked line by line: a line that is not a JSON
// object, longer than KMaxStationsLineBytes, or lacking one of "id", "btr", "cntr", "gnr" and "nm"
// (each a string or a number), an "id" that is not six hexadecimal digits, a "cntr" or "gnr" that is
// not four, an empty document or one of more than KMaxStations lines fails the conversion, and the
// update changes no file. Texts longer than their field are shortened to fit.
//
// Life: created on the main thread and started with start(); the object deletes itself on the main
// thread (through its event loop) after the end event; one never started is deleted by its creator.
// The main thread must keep running its event loop until then, since every event is a blocking call
// into it.
class TLumetraDBUpdateThread : public QThread
{
public:
    static constexpr qsizetype KMaxStationsLineBytes = 64 * 1024;
    static constexpr int KMaxStations = 300000;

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

protected:
    void run() override;

private:
    struct TTempFiles;

    TUpdateDBThreadWorkResult Work(TTempFiles& files);
    HRESULT Download(TUpdateDBThreadState state, const QString& pathAndQuery, const QString& fileName,
                     std::int64_t maxBytes);
    TConvertingResult ConvertStations(const QString& jsonSourcePath, QString& destBasePath);
    void SetState(TUpdateDBThreadState state);
    void DownloadProgressEvent(TUpdateDBThreadState state, std::uint8_t downloadPercent);
    void OnConvertRecord(int index, int count);
    void FinishWork(TUpdateDBThreadWorkResult workResult);

    const TOnUpdateDBThreadSetState FOnSetState;
    const TOnDBUpdateProgress FOnProgress;
    const TOnDBUpdateEnd FOnDBUpdateEnd;
    TDownloadTimeouts FDownloadTimeouts;        // set before start, then read by the update thread
    std::uint8_t FCurrentConvertingPercent = 0; // only touched by the update thread
    TDownloadCallBackSlot DownloadCallback;     // published by the update thread, read by Abort
    std::atomic<bool> IsAborted{false};         // written by Abort, read by both threads
};
