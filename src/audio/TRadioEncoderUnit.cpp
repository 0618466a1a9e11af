/*
 * Static state around one engine encoder. StartEncoding starts it on a channel, Record turns a
 * deferred encoder into a recording one, and StopEncoding ends it and sets an outcome. Save
 * consumes that outcome once, handing the encoded buffer file to TRadioStream::SaveFile.
 */
#include "audio/TRadioEncoderUnit.h"

#include <memory>

#include <QDebug>
#include <QDir>
#include <QFile>

#include "audio/TAudioEngineUnit.h"
#include "core/TLumetraPathManagerUnit.h"

TAudioHandle TRadioEncoder::FEncoder = 0;
bool TRadioEncoder::FRecording = false;
TRadioEncoder::TOutcome TRadioEncoder::FOutcome = TRadioEncoder::TOutcome::None;

QString TRadioEncoder::CommandLine()
{
    return QStringLiteral("\"%1\" --alt-preset standard - \"%2\"")
        .arg(TLumetraPathManager::GetLameFilePath(), TLumetraPathManager::GetEncodedBufferFilePath());
}

void TRadioEncoder::StartEncoding(TAudioHandle Channel, bool Recording)
{
    // A second start while an encoder runs is ignored, so StopEncoding must come first.
    if (Channel == 0 || FEncoder != 0)
        return;
    const QString folder = TLumetraPathManager::GetLocalDataFolderPath();
    QDir().mkpath(folder);
    // Removing the old buffer first means a later save can only see output from this encoder.
    QFile::remove(TLumetraPathManager::GetEncodedBufferFilePath());
    // A recording start passes an empty folder; a deferred start passes the local data folder
    // created above.
    FEncoder = GetAudioEngine().StartEncoder(Channel, CommandLine(), Recording ? QString() : folder);
    FRecording = Recording && FEncoder != 0;
    FOutcome = FEncoder != 0 ? TOutcome::None : TOutcome::Failed;
}

void TRadioEncoder::Record()
{
    if (FEncoder != 0 && !FRecording)
        FRecording = GetAudioEngine().RunEncoder(FEncoder);
}

void TRadioEncoder::StopEncoding()
{
    if (FEncoder == 0)
        return;
    const bool finished = GetAudioEngine().StopEncoder(FEncoder);
    // Output finished by the encoder gives Output, whether or not it was recording. An unfinished
    // encoder gives Failed only if LAME had started for a recording, and None otherwise, so plain
    // listening leaves nothing to save.
    FOutcome = finished ? TOutcome::Output : FRecording ? TOutcome::Failed : TOutcome::None;
    FEncoder = 0;
    FRecording = false;
}

void TRadioEncoder::ChangeChannel(TAudioHandle Channel)
{
    if (FEncoder != 0)
        GetAudioEngine().SetEncoderChannel(FEncoder, Channel);
}

bool TRadioEncoder::IsEncoding()
{
    return FEncoder != 0;
}

bool TRadioEncoder::IsRecording()
{
    return FRecording;
}

TRecordingSave TRadioEncoder::Save(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                   const QDateTime& RecordStartTime)
{
    // Both cases return an empty result: while an encoder runs its output is incomplete, and None
    // means there is nothing to save.
    if (FEncoder != 0 || FOutcome == TOutcome::None)
        return {};
    const TOutcome outcome = FOutcome;
    // The outcome is cleared here, so a second save of the same output returns an empty result.
    FOutcome = TOutcome::None;
    auto file = std::make_unique<QFile>(TLumetraPathManager::GetEncodedBufferFilePath());
    if (outcome == TOutcome::Failed || !file->open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "The encoder made no recording of" << RadiostationTitle << MetaTags;
        return {QString(), true};
    }
    // The opened file moves into TTakenAudio through its unique_ptr, so this function no longer
    // holds it.
    return TRadioStream::SaveFile(RadiostationTitle, MetaTags, RecordStartTime, QStringLiteral(".mp3"),
                                  TTakenAudio(std::move(file)));
}

TRecordingSave TRadioEncoder::SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                                        const QDateTime& RecordStartTime)
{
    return Save(RadiostationTitle, MetaTags, RecordStartTime);
}

TRecordingSave TRadioEncoder::SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime)
{
    // A save of the whole stream passes no title tags.
    return Save(RadiostationTitle, {}, RecordStartTime);
}
