#include "core/LumetraMessages.h"

TPlayQueryRecord MakePlayQueryRecord(TPlayQueryStringIDType idType, const QByteArray& stringID)
{
    return {idType, stringID};
}

TPlayQueryRecord GetPlayQueryRecord(const TMessage& message)
{
    const auto* record = static_cast<const TPlayQueryRecord*>(GetMessagePointer(message));
    return record ? *record : TPlayQueryRecord{};
}

QByteArray GetMessageAnsiString(const TMessage& message)
{
    const auto* text = static_cast<const char*>(GetMessagePointer(message));
    return text ? QByteArray(text) : QByteArray();
}

QString GetMessageString(const TMessage& message)
{
    const auto* text = static_cast<const char16_t*>(GetMessagePointer(message));
    return text ? QString::fromUtf16(text) : QString();
}

std::int32_t GetMessageInteger(const TMessage& message)
{
    return static_cast<std::int32_t>(message.LParam);
}

void* GetMessagePointer(const TMessage& message)
{
    return reinterpret_cast<void*>(message.LParam);
}

QString GetRadioStreamErrorTextKey(TRadioStreamErrorType error)
{
    switch (error) {
    case seNoInternet:
        return QStringLiteral("Radio_NoInternet_Text");
    case seStationUnavailable:
        return QStringLiteral("Radio_StationUnavailable_Text");
    case seBitrateUnavailable:
        return QStringLiteral("Radio_BitrateUnavailable_Text");
    case seReconnectionFailed:
        return QStringLiteral("Radio_ReconnectionFailed_Text");
    case seConnectionLost:
        return QStringLiteral("Radio_ConnectionLost_Text");
    }
    return {};
}
