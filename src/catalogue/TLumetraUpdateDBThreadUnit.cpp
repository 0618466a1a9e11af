#include "catalogue/TLumetraUpdateDBThreadUnit.h"

#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>

#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "core/TLumetraServerHostsUnit.h"
#include "platform/dataset/TDataSet.h"

std::atomic<bool> IsDBUpdateRunning{false};

namespace {

namespace fs = std::filesystem;

// Rounds to the nearest integer, halves to even.
std::uint8_t RoundPercent(double value)
{
    return static_cast<std::uint8_t>(std::nearbyint(value));
}

// ---- conversion -----------------------------------------------------------------------------

struct TStationLineKey
{
    const char* Key;
    const char16_t* FieldName;
    int HexDigits; // the exact number of hexadecimal digits required, 0 for any text
};

constexpr std::array<TStationLineKey, 5> KStationKeys = {{
    {"id", u"ID", 6},
    {"btr", u"Bitrates", 0},
    {"cntr", u"Country", 4},
    {"gnr", u"Genre", 4},
    {"nm", u"Title", 0},
}};

bool IsHexText(const QString& text, int digits)
{
    if (text.size() != digits)
        return false;
    for (const QChar c : text)
        if (c.unicode() > 127 || !std::isxdigit(c.unicode()))
            return false;
    return true;
}

std::optional<QString> ValueText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return value.toVariant().toString();
    return std::nullopt;
}

// The five values of one line of the stations document in the order of KStationKeys, or nothing when
// the line is not a valid station.
std::optional<std::array<QString, 5>> ParseStationLine(QByteArrayView line)
{
    if (line.size() > TLumetraDBUpdateThread::KMaxStationsLineBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    std::array<QString, 5> values;
    for (std::size_t i = 0; i < KStationKeys.size(); ++i) {
        const std::optional<QString> text = ValueText(object.value(QLatin1String(KStationKeys[i].Key)));
        if (!text || (KStationKeys[i].HexDigits && !IsHexText(*text, KStationKeys[i].HexDigits)))
            return std::nullopt;
        values[i] = *text;
    }
    return values;
}

// The text shortened to the field's size, never between the two halves of a surrogate pair.
QString FitToField(const QString& text, const TField& field)
{
    const int size = field.Def().Size;
    if (size <= 0 || text.size() <= size)
        return text;
    const bool splitsPair = text.at(size - 1).isHighSurrogate();
    return text.left(splitsPair ? size - 1 : size);
}

// The document's lines without their line ends (LF or CR LF); a leading UTF-8 byte-order mark is
// skipped, and a final line end does not start another line.
std::vector<QByteArrayView> SplitLines(const QByteArray& content)
{
    QByteArrayView rest(content);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    std::vector<QByteArrayView> lines;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView line = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
    }
    return lines;
}

std::optional<QByteArray> ReadDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > KStationsDocumentMaxBytes)
        return std::nullopt;
    return file.readAll();
}

// ---- replacement ----------------------------------------------------------------------------

struct TReplacement
{
    QString Source;
    QString Target;
    bool HadTarget = false;
};

fs::path FsPath(const QString& path)
{
    return fs::path(path.toStdString());
}

QString StagedPath(const QString& target)
{
    return target + QStringLiteral(".new");
}

QString PreviousPath(const QString& target)
{
    return target + QStringLiteral(".old");
}

// Copies source to the target's ".new" file, flushed to the disk before it appears under that name.
bool WriteStaged(const TReplacement& file)
{
    QFile source(file.Source);
    QSaveFile staged(StagedPath(file.Target));
    if (!source.open(QIODevice::ReadOnly) || !staged.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1024 * 1024);
        if (block.isEmpty() || staged.write(block) != block.size())
            return false;
    }
    return staged.commit();
}

// Keeps a copy of the target as ".old", then renames the staged file over the target.
bool SwapIn(TReplacement& file)
{
    std::error_code error;
    file.HadTarget = fs::exists(FsPath(file.Target), error);
    if (file.HadTarget && !fs::copy_file(FsPath(file.Target), FsPath(PreviousPath(file.Target)),
                                         fs::copy_options::overwrite_existing, error))
        return false;
    fs::rename(FsPath(StagedPath(file.Target)), FsPath(file.Target), error);
    return !error;
}

void Restore(const TReplacement& file)
{
    std::error_code error;
    if (file.HadTarget)
        fs::rename(FsPath(PreviousPath(file.Target)), FsPath(file.Target), error);
    else
        fs::remove(FsPath(file.Target), error);
}

void RemoveLeftovers(const std::vector<TReplacement>& files, bool keepPrevious)
{
    std::error_code error;
    for (const TReplacement& file : files) {
        fs::remove(FsPath(StagedPath(file.Target)), error);
        if (!keepPrevious)
            fs::remove(FsPath(PreviousPath(file.Target)), error);
    }
}

bool ReplaceFiles(std::vector<TReplacement> files)
{
    RemoveLeftovers(files, false);
    for (const TReplacement& file : files) {
        if (!WriteStaged(file)) {
            RemoveLeftovers(files, false);
            return false;
        }
    }
    std::size_t replaced = 0;
    while (replaced < files.size() && SwapIn(files[replaced]))
        ++replaced;
    const bool success = replaced == files.size();
    if (!success) {
        for (std::size_t i = replaced; i-- > 0;)
            Restore(files[i]);
    }
    // After a restore that failed, the ".old" file is the only copy of the previous content.
    RemoveLeftovers(files, !success);
    return success;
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
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

TLumetraDBUpdateThread::~TLumetraDBUpdateThread()
{
    wait();
}

void TLumetraDBUpdateThread::Abort()
{
    IsAborted = true;
    if (const std::shared_ptr<TDownloadCallBack> callback = DownloadCallback.load())
        callback->Abort();
}

void TLumetraDBUpdateThread::run()
{
    IsDBUpdateRunning = true;
    TTempFiles files{TLumetraPathManager::GetRandomTempFilePath() + QLatin1Char('_'),
                     TLumetraPathManager::GetRandomTempFilePath(),
                     TLumetraPathManager::GetRandomTempFilePath(), QString()};
    TUpdateDBThreadWorkResult result = TUpdateDBThreadWorkResult::wrFail;
    try {
        result = Work(files);
    } catch (...) {
        result = TUpdateDBThreadWorkResult::wrFail;
    }
    for (const QString& path : {files.Stations, files.Countries, files.Genres, files.Converted})
        if (!path.isEmpty())
            QFile::remove(path);
    FinishWork(result);
    IsDBUpdateRunning = false;
}

TUpdateDBThreadWorkResult TLumetraDBUpdateThread::Work(TTempFiles& files)
{
    struct TDocument
    {
        TUpdateDBThreadState State;
        const char* PathAndQuery;
        const QString& FileName;
        std::int64_t MaxBytes;
    };
    const TDocument documents[] = {
        {TUpdateDBThreadState::tsLoadingStations, "/convert/?format=json", files.Stations,
         KStationsDocumentMaxBytes},
        {TUpdateDBThreadState::tsLoadingCountries, "/country/", files.Countries, KListDocumentMaxBytes},
        {TUpdateDBThreadState::tsLoadingGenres, "/genre/", files.Genres, KListDocumentMaxBytes},
    };
    for (const TDocument& document : documents) {
        SetState(document.State);
        if (IsAborted)
            return TUpdateDBThreadWorkResult::wrAborted;
        const HRESULT result = Download(document.State, QLatin1String(document.PathAndQuery),
                                        document.FileName, document.MaxBytes);
        if (result != S_OK)
            return result == E_ABORT ? TUpdateDBThreadWorkResult::wrAborted
                                     : TUpdateDBThreadWorkResult::wrFail;
    }

    SetState(TUpdateDBThreadState::tsConvertingStations);
    switch (ConvertStations(files.Stations, files.Converted)) {
    case TConvertingResult::crSuccess:
        break;
    case TConvertingResult::crAborted:
        return TUpdateDBThreadWorkResult::wrAborted;
    case TConvertingResult::crFail:
        return TUpdateDBThreadWorkResult::wrFail;
    }

    SetState(TUpdateDBThreadState::tsReplacingFiles);
    if (!ReplaceFiles({{files.Converted, TLumetraPathManager::GetStationsDBFilePath()},
                       {files.Countries, TLumetraPathManager::GetCountryDBFilePath()},
                       {files.Genres, TLumetraPathManager::GetGenreDBFilePath()}}))
        return TUpdateDBThreadWorkResult::wrFail;
    try {
        TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    } catch (...) {
        // The files are in place: the update succeeded even when its date cannot be recorded.
    }
    return TUpdateDBThreadWorkResult::wrSuccess;
}

HRESULT TLumetraDBUpdateThread::Download(TUpdateDBThreadState state, const QString& pathAndQuery,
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
                                                          QString& destBasePath)
{
    destBasePath = TLumetraPathManager::GetRandomTempFilePath();
    try {
        TDataSet stations;
        {
            TDataSet current;
            current.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
            stations.FieldDefs() = current.FieldDefs();
        }
        stations.CreateDataSet();
        const std::optional<QByteArray> content = ReadDocument(jsonSourcePath);
        if (!content)
            return TConvertingResult::crFail;
        const std::vector<QByteArrayView> lines = SplitLines(*content);
        if (lines.empty() || lines.size() > static_cast<std::size_t>(KMaxStations))
            return TConvertingResult::crFail;
        const int count = static_cast<int>(lines.size());
        for (int i = 0; i < count && !IsAborted; ++i) {
            const std::optional<std::array<QString, 5>> values =
                ParseStationLine(lines[static_cast<std::size_t>(i)]);
            if (!values)
                return TConvertingResult::crFail;
            stations.Append();
            for (std::size_t k = 0; k < KStationKeys.size(); ++k) {
                TField& field = stations.FieldByName(KStationKeys[k].FieldName);
                field.SetAsString(FitToField((*values)[k], field));
            }
            stations.Post();
            OnConvertRecord(i, count);
        }
        if (IsAborted)
            return TConvertingResult::crAborted;
        stations.SaveToFile(destBasePath);
        return TConvertingResult::crSuccess;
    } catch (...) {
        return TConvertingResult::crFail;
    }
}

void TLumetraDBUpdateThread::SetState(TUpdateDBThreadState state)
{
    SynchronizeWithMainThread([this, state] {
        if (FOnSetState)
            FOnSetState(*this, state);
    });
}

void TLumetraDBUpdateThread::DownloadProgressEvent(TUpdateDBThreadState state, std::uint8_t downloadPercent)
{
    std::uint8_t overall = 0;
    switch (state) {
    case TUpdateDBThreadState::tsLoadingStations:
        overall = RoundPercent(downloadPercent * 30.0 / 100);
        break;
    case TUpdateDBThreadState::tsLoadingCountries:
        overall = 30 + RoundPercent(downloadPercent * 5.0 / 100);
        break;
    case TUpdateDBThreadState::tsLoadingGenres:
        overall = 35 + RoundPercent(downloadPercent * 5.0 / 100);
        break;
    default:
        break;
    }
    if (FOnProgress)
        FOnProgress(*this, overall);
}

void TLumetraDBUpdateThread::OnConvertRecord(int index, int count)
{
    const std::uint8_t percent = RoundPercent(static_cast<double>(index) / count * 100);
    if (percent == FCurrentConvertingPercent)
        return;
    FCurrentConvertingPercent = percent;
    const std::uint8_t overall = 40 + RoundPercent(percent * 60.0 / 100);
    SynchronizeWithMainThread([this, overall] {
        if (FOnProgress)
            FOnProgress(*this, overall);
    });
}

void TLumetraDBUpdateThread::FinishWork(TUpdateDBThreadWorkResult workResult)
{
    SynchronizeWithMainThread([this, workResult] {
        if (FOnDBUpdateEnd)
            FOnDBUpdateEnd(*this, workResult);
    });
}
