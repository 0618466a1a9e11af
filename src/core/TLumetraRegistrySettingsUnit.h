#pragma once

#include <cstdint>

#include <QString>

#include "core/TLocalRegistrySettingsUnit.h"

// The program's settings under HKEY_CURRENT_USER\SOFTWARE\Kolvena: one getter and one setter per
// value, each reading or writing the registry at the moment it is called. Every registry value name
// of the program is spelled here and nowhere else.
class TLumetraRegistrySettings : public TLocalRegistrySettings
{
public:
    // Sets the key path and registers the parameters with their defaults and ranges; runs once per
    // process (every accessor calls it), at the latest on the first use of a setting.
    static void Initialize();

    static bool IsRegistryParamExists(const QString& name);
    static void SetValueIfDoesntExists(const QString& name, std::int32_t value);

    static std::int32_t Volume();
    static void SetVolume(std::int32_t value);
    static bool AutoPlayOnStartUp();
    static void SetAutoPlayOnStartUp(bool value);
    static std::uint8_t AutoPlayOnStartUpTabSheet();
    static void SetAutoPlayOnStartUpTabSheet(std::uint8_t value);
    static QString AutoPlayOnStartUpData();
    static void SetAutoPlayOnStartUpData(const QString& value);
    static std::int32_t FormPositionX();
    static void SetFormPositionX(std::int32_t value);
    static std::int32_t FormPositionY();
    static void SetFormPositionY(std::int32_t value);
    static std::int32_t FormHeight();
    static void SetFormHeight(std::int32_t value);
    static double LastDBUpdateDateTime();
    static void SetLastDBUpdateDateTime(double value);
    static QString MusicFolder();
    static void SetMusicFolder(const QString& value);
    static bool Reconnect();
    static void SetReconnect(bool value);
    static std::int32_t MaxReconnectAttemptsNumber();
    static void SetMaxReconnectAttemptsNumber(std::int32_t value);
    static std::int32_t ActiveLCID();
    static void SetActiveLCID(std::int32_t value);
    // A desktop notification at every change of the stream's track title; off by default.
    static bool ShowTrackNotifications();
    static void SetShowTrackNotifications(bool value);

    // Registry value names.
    static const QString VolumeName;
    static const QString AutoPlayOnStartUpName;
    static const QString AutoPlayOnStartUpTabSheetName;
    static const QString AutoPlayOnStartUpDataName;
    static const QString FormPositionXName;
    static const QString FormPositionYName;
    static const QString FormHeightName;
    static const QString LastDBUpdateDateTimeName;
    static const QString MusicFolderName;
    static const QString ReconnectName;
    static const QString MaxReconnectAttemptsNumberName;
    static const QString ActiveLCIDName;
    static const QString ShowTrackNotificationsName;
};
