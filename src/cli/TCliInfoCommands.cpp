/*
 * Implements four read-only commands that print facts about the installed program: its version,
 * each stored setting as name=value, the available localizations, and one localized text. Each
 * rejects unexpected arguments with KUsageError before doing any work and otherwise writes only to
 * the output stream and returns 0. The one exception is the text command, which uses the error
 * stream and exit code 1 for a key the localization lacks. The text command reads the active
 * locale from the settings, so its lookup uses the language the program is set to.
 */
#include "cli/TCliInfoCommands.h"

#include <functional>

#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TApplicationVersion.h"

namespace {

using TSettings = TLumetraRegistrySettings;

} // namespace

int RunVersionCommand(const QStringList& arguments, QTextStream& out, QTextStream&)
{
    if (!arguments.isEmpty())
        return KUsageError;
    out << GetApplicationVersion().ToString() << "\n";
    return 0;
}

int RunSettingsCommand(const QStringList& arguments, QTextStream& out, QTextStream&)
{
    if (!arguments.isEmpty())
        return KUsageError;
    // Pairs each setting's name with a reader so that names and values stay together in one table,
    // and the loop prints them in this order. Numeric values go through QString::number.
    // LastDBUpdateDateTime keeps six decimals in fixed notation, so a value such as 45123.5 prints
    // as 45123.500000.
    const std::pair<QString, std::function<QString()>> settings[] = {
        {TSettings::VolumeName, [] { return QString::number(TSettings::Volume()); }},
        {TSettings::AutoPlayOnStartUpName, [] { return QString::number(TSettings::AutoPlayOnStartUp()); }},
        {TSettings::AutoPlayOnStartUpTabSheetName,
         [] { return QString::number(TSettings::AutoPlayOnStartUpTabSheet()); }},
        {TSettings::AutoPlayOnStartUpDataName, [] { return TSettings::AutoPlayOnStartUpData(); }},
        {TSettings::FormPositionXName, [] { return QString::number(TSettings::FormPositionX()); }},
        {TSettings::FormPositionYName, [] { return QString::number(TSettings::FormPositionY()); }},
        {TSettings::FormHeightName, [] { return QString::number(TSettings::FormHeight()); }},
        {TSettings::LastDBUpdateDateTimeName, [] { return QString::number(TSettings::LastDBUpdateDateTime(), 'f', 6); }},
        {TSettings::MusicFolderName, [] { return TSettings::MusicFolder(); }},
        {TSettings::ReconnectName, [] { return QString::number(TSettings::Reconnect()); }},
        {TSettings::MaxReconnectAttemptsNumberName,
         [] { return QString::number(TSettings::MaxReconnectAttemptsNumber()); }},
        {TSettings::ActiveLCIDName, [] { return QString::number(TSettings::ActiveLCID()); }},
        {TSettings::ShowTrackNotificationsName, [] { return QString::number(TSettings::ShowTrackNotifications()); }},
    };
    for (const auto& [name, read] : settings)
        out << name << "=" << read() << "\n";
    return 0;
}

int RunLanguagesCommand(const QStringList& arguments, QTextStream& out, QTextStream&)
{
    if (!arguments.isEmpty())
        return KUsageError;
    // A default-constructed manager with no active locale set is enough to list each locale ID and
    // displayed name, one tab-separated line each. An empty list prints nothing and still returns
    // 0.
    const TLumetraLocalizationManager manager;
    for (int i = 0; i < manager.Count(); ++i)
        out << manager.Localizations(i).LocaleID() << "\t" << manager.Localizations(i).DisplayedName() << "\n";
    return 0;
}

int RunTextCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    if (arguments.size() != 1)
        return KUsageError;
    const QString key = arguments[0];
    TLumetraLocalizationManager manager;
    // The stored LCID is cast to the unsigned type the manager takes before the lookup.
    manager.SetActiveLCID(static_cast<std::uint32_t>(TSettings::ActiveLCID()));
    // An unknown key returns 1 rather than KUsageError, so the dispatcher prints no usage line
    // after the message.
    if (!manager.ContainsKey(key)) {
        err << "Unknown text key: " << key << "\n";
        return 1;
    }
    out << manager.GetText(key) << "\n";
    return 0;
}

