#include "cli/TKolvenaCli.h"

#include <functional>
#include <map>

#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TApplicationVersion.h"

namespace {

using TSettings = TLumetraRegistrySettings;

constexpr int KUsageError = 2;

int PrintSettings(QTextStream& out)
{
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
    };
    for (const auto& [name, read] : settings)
        out << name << "=" << read() << "\n";
    return 0;
}

int PrintLanguages(QTextStream& out)
{
    const TLumetraLocalizationManager manager;
    for (int i = 0; i < manager.Count(); ++i)
        out << manager.Localizations(i).LocaleID() << "\t" << manager.Localizations(i).DisplayedName() << "\n";
    return 0;
}

int PrintText(const QString& key, QTextStream& out, QTextStream& err)
{
    TLumetraLocalizationManager manager;
    manager.SetActiveLCID(static_cast<std::uint32_t>(TSettings::ActiveLCID()));
    if (!manager.ContainsKey(key)) {
        err << "Unknown text key: " << key << "\n";
        return 1;
    }
    out << manager.GetText(key) << "\n";
    return 0;
}

} // namespace

int RunKolvenaCli(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    const QString command = arguments.value(0);
    if (command == QLatin1String("version") && arguments.size() == 1) {
        out << GetApplicationVersion().ToString() << "\n";
        return 0;
    }
    if (command == QLatin1String("settings") && arguments.size() == 1)
        return PrintSettings(out);
    if (command == QLatin1String("languages") && arguments.size() == 1)
        return PrintLanguages(out);
    if (command == QLatin1String("text") && arguments.size() == 2)
        return PrintText(arguments[1], out, err);
    err << "Usage: kolvena-cli version | settings | languages | text KEY\n";
    return KUsageError;
}
