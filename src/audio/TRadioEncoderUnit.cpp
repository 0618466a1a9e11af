#include "audio/TRadioEncoderUnit.h"

#include <QDir>
#include <QFile>

#include "audio/TAudioEngineUnit.h"
#include "audio/TRadioStreamUnit.h"
#include "core/TLumetraPathManagerUnit.h"

TAudioHandle TRadioEncoder::FEncoder = 0;
bool TRadioEncoder::FHasOutput = false;

QString TRadioEncoder::CommandLine()
{
    return QStringLiteral("\"%1\" --alt-preset standard - \"%2\"")
        .arg(TLumetraPathManager::GetLameFilePath(), TLumetraPathManager::GetEncodedBufferFilePath());
}

void TRadioEncoder::StartEncoding(TAudioHandle Channel)
{
    if (Channel == 0 || FEncoder != 0)
        return;
    FHasOutput = false;
    QDir().mkpath(TLumetraPathManager::GetLocalDataFolderPath());
    QFile::remove(TLumetraPathManager::GetEncodedBufferFilePath());
    FEncoder = GetAudioEngine().StartEncoder(Channel, CommandLine());
}

void TRadioEncoder::StopEncoding()
{
    if (FEncoder == 0)
        return;
    FHasOutput = GetAudioEngine().StopEncoder(FEncoder);
    FEncoder = 0;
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

QByteArray TRadioEncoder::TakeOutput()
{
    if (FEncoder != 0 || !FHasOutput)
        return {};
    FHasOutput = false;
    QFile file(TLumetraPathManager::GetEncodedBufferFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TRadioEncoder::SaveTrack(const QString& RadiostationTitle, const QByteArray& MetaTags,
                              const QDateTime& RecordStartTime)
{
    TRadioStream::SaveFile(RadiostationTitle, MetaTags, RecordStartTime, QStringLiteral(".mp3"),
                           TakeOutput());
}

void TRadioEncoder::SaveStream(const QString& RadiostationTitle, const QDateTime& RecordStartTime)
{
    TRadioStream::SaveFile(RadiostationTitle, {}, RecordStartTime, QStringLiteral(".mp3"), TakeOutput());
}
