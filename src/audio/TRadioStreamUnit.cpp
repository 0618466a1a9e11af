#include "audio/TRadioStreamUnit.h"

#include <algorithm>
#include <span>

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "audio/TStreamFramesUnit.h"
#include "core/LumetraUtils.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/id3v1/TID3v1Tag.h"
#include "platform/tags/TID3v2Tag.h"

std::mutex TRadioStream::FTakeLock;
std::mutex TRadioStream::FLock;
std::unique_ptr<QFile> TRadioStream::FBuffer;
std::uint64_t TRadioStream::FFirstPosition = 0;
std::uint64_t TRadioStream::FConnectionStart = 0;
TRadioStream::TSaveEvent TRadioStream::OnBeforeSave;
TRadioStream::TSaveEvent TRadioStream::OnSave;

namespace {

QString FolderForStation(const QString& RadiostationTitle)
{
    QString folder = TLumetraRegistrySettings::MusicFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString station = RemoveHiddenStart(
        TrimFileName(ShortenFileName(RemoveInvalidFileNameChars(RadiostationTitle), MaxFileNameBytes)));
    return station.isEmpty() ? folder : folder + station + QLatin1Char('/');
}

QString StreamFileName(const QString& RadiostationTitle, const QDateTime& RecordStartTime)
{
    // A long station title leaves room for the times, the number and the extension.
    constexpr qsizetype KTimesRoom = 64;
    return ShortenFileName(RadiostationTitle, MaxFileNameBytes - KTimesRoom) + QStringLiteral(" @ ") +
           RecordStartTime.toString(QStringLiteral("dd.MM.yyyy HH.mm.ss")) + QStringLiteral(" - ") +
           QDateTime::currentDateTime().toString(QStringLiteral("HH.mm.ss"));
}

// Writes the pieces one after another as the file under a unique name made from Path; the saved path, or
// empty when it failed.
QString WriteFile(const QString& Path, std::span<const QByteArrayView> Contents)
{
    const QString path = GetUniqueFilePath(Path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {};
    if (TRadioStream::OnBeforeSave)
        TRadioStream::OnBeforeSave(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (const QByteArrayView piece : Contents)
        if (file.write(piece.data(), piece.size()) != piece.size())
            return {};
    return file.commit() ? path : QString();
}

// The ID3v2 tag: the ID3v1 tag's artist and title, or the whole track title (the file's name when there is
// none), with the station, the start time and the comment. Players read it before the audio, in MP3 and in
// ADTS files alike.
QByteArray LibraryTag(const QString& RadiostationTitle, const QByteArray& MetaTags, const QString& Name,
                      const QDateTime& RecordStartTime, const TID3v1Tag& Short)
{
    TID3v2Tag tag;
    tag.Title = !Short.Title.isEmpty() ? Short.Title
                : !MetaTags.isEmpty() ? QString::fromUtf8(MetaTags)
                                      : Name;
    tag.Artist = Short.Artist;
    tag.Album = RadiostationTitle;
    tag.RecordingTime = RecordStartTime;
    tag.Comment = Short.Comment;
    return tag.ToBytes();
}

} // namespace

void TRadioStream::Initialize()
{
    std::lock_guard take(FTakeLock);
    std::lock_guard lock(FLock);
    if (FBuffer)
        return;
    QDir().mkpath(TLumetraPathManager::GetLocalDataFolderPath());
    FBuffer = std::make_unique<QFile>(TLumetraPathManager::GetBufferFilePath());
    Recreate();
}

void TRadioStream::Finalize()
{
    std::lock_guard take(FTakeLock);
    std::lock_guard lock(FLock);
    FBuffer.reset();
}

void TRadioStream::Recreate()
{
    FBuffer->close();
    // A cleaner may have removed the folder meanwhile; without it nothing more would be recorded.
    QDir().mkpath(QFileInfo(FBuffer->fileName()).absolutePath());
    // A new file rather than the old one emptied: another player process (the command-line player beside
    // the window) may hold the file under this name, and emptying it would cut its recording short and
    // pull the pages from under its mapping of a taken buffer.
    QFile::remove(FBuffer->fileName());
    FBuffer->open(QIODevice::ReadWrite | QIODevice::Truncate);
}

int TRadioStream::Write(const char* Buffer, int Count, std::uint64_t Limit)
{
    std::lock_guard lock(FLock);
    if (!FBuffer || !FBuffer->isOpen())
        return 0;
    FBuffer->seek(FBuffer->size());
    const auto written = static_cast<int>(FBuffer->write(Buffer, Count));
    if (Limit > 0 && static_cast<std::uint64_t>(FBuffer->size()) > Limit)
        KeepNewest(static_cast<qint64>(Limit / 2));
    return written;
}

void TRadioStream::KeepNewest(qint64 Bytes)
{
    constexpr qint64 KChunk = 1 << 20;
    const qint64 drop = FBuffer->size() - Bytes;
    for (qint64 done = 0; done < Bytes; done += KChunk) {
        FBuffer->seek(drop + done);
        const QByteArray chunk = FBuffer->read(KChunk);
        FBuffer->seek(done);
        FBuffer->write(chunk);
    }
    FBuffer->resize(Bytes);
    FFirstPosition += static_cast<std::uint64_t>(drop);
}

void TRadioStream::BeginConnection()
{
    std::lock_guard lock(FLock);
    FConnectionStart = FBuffer ? FFirstPosition + static_cast<std::uint64_t>(FBuffer->size()) : 0;
}

void TRadioStream::AbandonConnection()
{
    std::lock_guard take(FTakeLock);
    std::lock_guard lock(FLock);
    if (FBuffer && FConnectionStart >= FFirstPosition)
        FBuffer->resize(static_cast<qint64>(FConnectionStart - FFirstPosition));
}

std::uint64_t TRadioStream::ConnectionPosition(std::uint64_t StreamPosition)
{
    std::lock_guard lock(FLock);
    return FConnectionStart + StreamPosition;
}

std::uint64_t TRadioStream::EndPosition()
{
    std::lock_guard lock(FLock);
    return FBuffer ? FFirstPosition + static_cast<std::uint64_t>(FBuffer->size()) : FFirstPosition;
}

TTakenAudio TRadioStream::TakeBuffer(std::uint64_t Position, std::uint32_t AudioFormat,
                                     std::vector<TBufferMark>* Marks)
{
    std::lock_guard take(FTakeLock);
    // The file is handed over under the lock, and the network thread writes into a new one while the
    // old one is mapped and scanned; only the bytes after the cut and what arrived meanwhile are copied
    // back under the lock.
    std::unique_ptr<QFile> taken;
    std::uint64_t first = 0;
    std::uint64_t handedOver = 0;
    {
        std::lock_guard lock(FLock);
        if (!FBuffer || !FBuffer->isOpen())
            return {};
        first = FFirstPosition;
        handedOver = first + static_cast<std::uint64_t>(FBuffer->size());
        FFirstPosition = handedOver;
        taken = std::move(FBuffer); // Recreate unlinks it; the open file stays readable
        FBuffer = std::make_unique<QFile>(TLumetraPathManager::GetBufferFilePath());
        Recreate();
    }
    TTakenAudio audio(std::move(taken));
    const QByteArray data = QByteArray::fromRawData(audio.Whole().data(), audio.Whole().size());
    const std::uint64_t relative = Position > first ? Position - first : 0;
    const auto position =
        static_cast<qsizetype>(std::min<std::uint64_t>(relative, static_cast<std::uint64_t>(data.size())));
    std::vector<TStreamFrame> frames;
    std::vector<TBufferMark> noMarks;
    qsizetype cut = position;
    if (HasStreamFrames(AudioFormat)) {
        frames = FindStreamFrames(data, AudioFormat);
        cut = FindFrameCut(frames, position);
        for (TBufferMark& mark : Marks ? *Marks : noMarks) {
            const std::uint64_t at = std::min(mark.Position > first ? mark.Position - first : 0,
                                              static_cast<std::uint64_t>(cut));
            mark.Seconds = FramesSecondsBefore(frames, FindFrameCut(frames, static_cast<qsizetype>(at)));
        }
    }
    {
        std::lock_guard lock(FLock);
        // Unless the new bytes outgrew their limit meanwhile (and so dropped what came before them),
        // the rest of the old ones goes back in front of them.
        if (FBuffer->isOpen() && FFirstPosition == handedOver) {
            FBuffer->seek(0);
            const QByteArray arrived = FBuffer->readAll();
            Recreate();
            FBuffer->write(data.constData() + cut, data.size() - cut);
            FBuffer->write(arrived);
            FFirstPosition = first + static_cast<std::uint64_t>(cut);
        }
    }
    audio.Keep(HasStreamFrames(AudioFormat) ? FramePiecesBefore(data, frames, cut)
                                            : std::vector<QByteArrayView>{audio.Whole().first(cut)});
    return audio;
}

void TRadioStream::ClearBuffer()
{
    std::lock_guard take(FTakeLock);
    std::lock_guard lock(FLock);
    if (!FBuffer)
        return;
    FFirstPosition += static_cast<std::uint64_t>(FBuffer->size());
    Recreate();
}

TRecordingSave TRadioStream::SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                       const QDateTime& RecordStartTime, std::uint32_t AudioFormat,
                                       const TTakenAudio& Audio)
{
    return SaveFile(RadiostationTitle, MetaTags, RecordStartTime, GetChannelTypeExtension(AudioFormat),
                    Audio);
}

TRecordingSave TRadioStream::SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime,
                                        std::uint32_t AudioFormat, const TTakenAudio& Audio)
{
    return SaveFile(RadiostationTitle, {}, RecordStartTime, GetChannelTypeExtension(AudioFormat), Audio);
}

TRecordingSave TRadioStream::SaveFile(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                      const QDateTime& RecordStartTime, const QString& Extension,
                                      const TTakenAudio& Audio)
{
    if (Audio.IsEmpty())
        return {};
    std::unique_ptr<TID3v1Tag> tag = CreateTagFromStreamTitle(MetaTags);
    const QString name = tag ? tag->Artist + QStringLiteral(" - ") + tag->Title
                             : StreamFileName(RadiostationTitle, RecordStartTime);
    if (!tag)
        tag = std::make_unique<TID3v1Tag>();
    tag->Comment = QStringLiteral("Track saved by Kolvena");
    // An ADTS file gets the ID3v2 tag alone: FFmpeg-based players drop the ID3v2 tag of an ADTS file that
    // ends with an ID3v1 tag, and 128 bytes that are no ADTS frame trouble strict decoders.
    const QByteArray shortTag = Extension == QStringLiteral(".aac") ? QByteArray() : tag->ToBytes();
    // The audio's pieces are written between the tags rather than joined with them: a recording may be
    // hours long.
    const QByteArray libraryTag = LibraryTag(RadiostationTitle, MetaTags, name, RecordStartTime, *tag);
    std::vector<QByteArrayView> contents{libraryTag};
    contents.insert(contents.end(), Audio.Pieces().begin(), Audio.Pieces().end());
    contents.push_back(shortTag);
    const QString wanted = FolderForStation(RadiostationTitle) + RemoveInvalidFileNameChars(name + Extension);
    TRecordingSave save{WriteFile(wanted, contents), false};
    if (save.Path.isEmpty()) {
        // Keep the audio under a plain name in the music folder, or else beside the recording buffer.
        save.Failed = true;
        const QString fallback = StreamFileName(QStringLiteral("Recording"), RecordStartTime) + Extension;
        for (const QString& folder : {FolderForStation({}), TLumetraPathManager::GetLocalDataFolderPath()}) {
            save.Path = WriteFile(folder + fallback, contents);
            if (!save.Path.isEmpty())
                break;
        }
        if (save.Path.isEmpty())
            qWarning().noquote() << "The recording" << wanted << "could not be saved anywhere; it is lost";
        else
            qWarning().noquote() << "The recording" << wanted << "could not be saved; it is kept as"
                                 << save.Path;
    }
    if (!save.Path.isEmpty() && OnSave)
        OnSave(save.Path);
    return save;
}
