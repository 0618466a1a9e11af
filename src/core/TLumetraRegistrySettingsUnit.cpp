/*
 * Backs each typed setting with a named value in the base class's parameter table. Initialize
 * registers every name once, with its default and, for numbers, its range. Each getter and setter
 * runs Initialize before it reaches the base class's Get/Set...Param pair, so the first use of any
 * accessor fills the table. Booleans are stored as 0 or 1, and the tab sheet's number is narrowed
 * to a byte when read. The value names are defined here as constants, so registration and access
 * share one spelling.
 */
#include "core/TLumetraRegistrySettingsUnit.h"

#include <limits>
#include <mutex>

#include "core/TLumetraPathManagerUnit.h"

using TSettings = TLumetraRegistrySettings;

// Registration in Initialize and every accessor use these names, so renaming one leaves a value
// stored under the old name unread.
const QString TSettings::VolumeName = QStringLiteral("Volume");
const QString TSettings::AutoPlayOnStartUpName = QStringLiteral("AutoPlayOnStartUp");
const QString TSettings::AutoPlayOnStartUpTabSheetName = QStringLiteral("AutoPlayOnStartUpTabSheet");
const QString TSettings::AutoPlayOnStartUpDataName = QStringLiteral("rtAutoPlayOnStartUpData");
const QString TSettings::FormPositionXName = QStringLiteral("FormPositionX");
const QString TSettings::FormPositionYName = QStringLiteral("FormPositionY");
const QString TSettings::FormHeightName = QStringLiteral("FormHeight");
const QString TSettings::LastDBUpdateDateTimeName = QStringLiteral("LastDBUpdateDateTime");
const QString TSettings::MusicFolderName = QStringLiteral("MusicFolder");
const QString TSettings::ReconnectName = QStringLiteral("Reconnect");
const QString TSettings::MaxReconnectAttemptsNumberName = QStringLiteral("MaxReconnectAttemptsNumber");
const QString TSettings::ActiveLCIDName = QStringLiteral("ActiveLCID");
const QString TSettings::ShowTrackNotificationsName = QStringLiteral("ShowTrackNotifications");

namespace {
// The full int32 range serves the values that take no limit: positions, height, reconnect attempts
// and LCID.
constexpr std::int32_t KMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t KMax = std::numeric_limits<std::int32_t>::max();
} // namespace

// std::call_once runs the registration exactly once, even when accessors on several threads call
// it at the same time; every later call returns at once. The key path is assigned inside the same
// once-block, ahead of the registrations.
void TSettings::Initialize()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegistryKeyPath = QStringLiteral("SOFTWARE\\Kolvena");
        // Each numeric entry gives the name, lowest value, highest value and default. Volume runs
        // 0..160 from 130, the auto-play and reconnect flags run 0..1 and default to on, and the
        // tab sheet runs 0..3 from 0.
        RegisterNumericParam(VolumeName, 0, 160, 130);
        RegisterNumericParam(AutoPlayOnStartUpName, 0, 1, 1);
        RegisterNumericParam(AutoPlayOnStartUpTabSheetName, 0, 3, 0);
        RegisterStringParam(AutoPlayOnStartUpDataName, QString());
        RegisterNumericParam(FormPositionXName, KMin, KMax, 0);
        RegisterNumericParam(FormPositionYName, KMin, KMax, 0);
        RegisterNumericParam(FormHeightName, KMin, KMax, 0);
        RegisterDateTimeParam(LastDBUpdateDateTimeName, 0.0);
        // The music folder's default is computed once, here at registration, so later changes to
        // the environment do not move it within this process.
        RegisterStringParam(MusicFolderName, TLumetraPathManager::GetDefaultMusicFolderPath());
        RegisterNumericParam(ReconnectName, 0, 1, 1);
        RegisterNumericParam(MaxReconnectAttemptsNumberName, KMin, KMax, 0);
        RegisterNumericParam(ActiveLCIDName, KMin, KMax, 1049);
        RegisterNumericParam(ShowTrackNotificationsName, 0, 1, 0);
    });
}

// Runs Initialize first so the name is registered before the base class is asked about it.
bool TSettings::IsRegistryParamExists(const QString& name)
{
    Initialize();
    return TLocalRegistrySettings::IsRegistryParamExists(name);
}

void TSettings::SetValueIfDoesntExists(const QString& name, std::int32_t value)
{
    Initialize();
    TLocalRegistrySettings::SetValueIfDoesntExists(name, value);
}

namespace {

// Each helper runs Initialize before the base call, so no accessor depends on Initialize having
// been called somewhere else.
std::int32_t GetNumeric(const QString& name)
{
    TSettings::Initialize();
    return TSettings::GetNumericParam(name);
}

void SetNumeric(const QString& name, std::int32_t value)
{
    TSettings::Initialize();
    TSettings::SetNumericParam(name, value);
}

QString GetString(const QString& name)
{
    TSettings::Initialize();
    return TSettings::GetStringParam(name);
}

void SetString(const QString& name, const QString& value)
{
    TSettings::Initialize();
    TSettings::SetStringParam(name, value);
}

} // namespace

std::int32_t TSettings::Volume() { return GetNumeric(VolumeName); }
void TSettings::SetVolume(std::int32_t value) { SetNumeric(VolumeName, value); }
// Any nonzero stored value reads as true; the setters write only 0 or 1.
bool TSettings::AutoPlayOnStartUp() { return GetNumeric(AutoPlayOnStartUpName) != 0; }
void TSettings::SetAutoPlayOnStartUp(bool value) { SetNumeric(AutoPlayOnStartUpName, value ? 1 : 0); }
// Narrows the stored number to a byte; a value kept within the registered 0..3 range fits
// unchanged.
std::uint8_t TSettings::AutoPlayOnStartUpTabSheet()
{
    return static_cast<std::uint8_t>(GetNumeric(AutoPlayOnStartUpTabSheetName));
}
void TSettings::SetAutoPlayOnStartUpTabSheet(std::uint8_t value) { SetNumeric(AutoPlayOnStartUpTabSheetName, value); }
QString TSettings::AutoPlayOnStartUpData() { return GetString(AutoPlayOnStartUpDataName); }
void TSettings::SetAutoPlayOnStartUpData(const QString& value) { SetString(AutoPlayOnStartUpDataName, value); }
std::int32_t TSettings::FormPositionX() { return GetNumeric(FormPositionXName); }
void TSettings::SetFormPositionX(std::int32_t value) { SetNumeric(FormPositionXName, value); }
std::int32_t TSettings::FormPositionY() { return GetNumeric(FormPositionYName); }
void TSettings::SetFormPositionY(std::int32_t value) { SetNumeric(FormPositionYName, value); }
std::int32_t TSettings::FormHeight() { return GetNumeric(FormHeightName); }
void TSettings::SetFormHeight(std::int32_t value) { SetNumeric(FormHeightName, value); }
// Date-times use their own base-class pair rather than the numeric helpers, so this accessor calls
// Initialize itself.
double TSettings::LastDBUpdateDateTime()
{
    Initialize();
    return GetDateTimeParam(LastDBUpdateDateTimeName);
}
void TSettings::SetLastDBUpdateDateTime(double value)
{
    Initialize();
    SetDateTimeParam(LastDBUpdateDateTimeName, value);
}
QString TSettings::MusicFolder() { return GetString(MusicFolderName); }
void TSettings::SetMusicFolder(const QString& value) { SetString(MusicFolderName, value); }
bool TSettings::Reconnect() { return GetNumeric(ReconnectName) != 0; }
void TSettings::SetReconnect(bool value) { SetNumeric(ReconnectName, value ? 1 : 0); }
std::int32_t TSettings::MaxReconnectAttemptsNumber() { return GetNumeric(MaxReconnectAttemptsNumberName); }
void TSettings::SetMaxReconnectAttemptsNumber(std::int32_t value)
{
    SetNumeric(MaxReconnectAttemptsNumberName, value);
}
std::int32_t TSettings::ActiveLCID() { return GetNumeric(ActiveLCIDName); }
void TSettings::SetActiveLCID(std::int32_t value) { SetNumeric(ActiveLCIDName, value); }
bool TSettings::ShowTrackNotifications() { return GetNumeric(ShowTrackNotificationsName) != 0; }
void TSettings::SetShowTrackNotifications(bool value) { SetNumeric(ShowTrackNotificationsName, value ? 1 : 0); }
