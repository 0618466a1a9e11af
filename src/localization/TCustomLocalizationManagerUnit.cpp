/*
 * Keeps the built-in table and the languages accepted from a loader, and answers text lookups from
 * the active language or, with none active, from the table. Each language is checked against the
 * table when it loads, so an accepted language defined every built-in key at that time. Rejected
 * sources are logged and recorded with their reason. Choosing a language by index or by locale
 * identifier calls LocalizationChanged only on an actual change.
 */
#include "localization/TCustomLocalizationManagerUnit.h"

#include <exception>

#include <QLoggingCategory>
#include <QStringList>

#include "localization/TCustomLocalizationLoaderUnit.h"

namespace {

Q_LOGGING_CATEGORY(lcLocalization, "kolvena.localization")

void AddUnique(TLocalizationDictionary& dict, const QString& key, const QString& value)
{
    // A repeated key throws instead of overwriting, so a language file with one key twice is
    // rejected whole.
    if (dict.contains(key))
        throw ELocalizationError(QStringLiteral("Duplicate key \"%1\"").arg(key));
    dict.insert(key, value);
}

// The built-in keys the language lacks, sorted.
QStringList MissingKeys(const TLocalization& localization, const TLocalizationDictionary& defaults)
{
    QStringList missing;
    for (auto it = defaults.keyBegin(); it != defaults.keyEnd(); ++it)
        if (!localization.ContainsKey(*it))
            missing.append(*it);
    // Sorted so that the reported first missing key is the lowest in code-point order.
    missing.sort();
    return missing;
}

QString FindText(const TLocalizationDictionary& dict, const QString& key)
{
    const auto it = dict.constFind(key);
    if (it == dict.constEnd())
        throw ELocalizationError(QStringLiteral("Item not found: \"%1\"").arg(key));
    return it.value();
}

} // namespace

ELocalizationError::ELocalizationError(const QString& message) : std::runtime_error(message.toStdString()) {}

TLocalization::TLocalization(std::uint32_t localeID, const QString& displayedName,
                             const TLocalizationStringArray& strings)
    : FLocaleID(localeID), FDisplayedName(displayedName)
{
    for (const TLocalizationString& item : strings)
        AddUnique(FDict, item.ID, item.Value);
}

TLocalization::~TLocalization() = default;

bool TLocalization::ContainsKey(const QString& key) const
{
    return FDict.contains(key);
}

QString TLocalization::GetText(const QString& key) const
{
    return FindText(FDict, key);
}

TCustomLocalizationManager::TCustomLocalizationManager() = default;

TCustomLocalizationManager::~TCustomLocalizationManager() = default;

void TCustomLocalizationManager::LoadLocalizations(ILocalizationLoader& loader)
{
    for (int index = 0; index < loader.Count(); ++index) {
        std::unique_ptr<TLocalization> localization;
        try {
            // Opening, parsing and construction errors all arrive here as exceptions; one bad
            // source is reported and the rest still load.
            localization = loader.GetLocalization(index);
        } catch (const std::exception& error) {
            Reject(loader.SourceName(index), QString::fromStdString(error.what()));
            continue;
        }
        // Keys the table lacks are allowed; only missing ones cause a rejection. Example: a file
        // without 3 built-in keys is logged as "3 built-in texts are missing, the first of them
        // ...".
        const QStringList missing = MissingKeys(*localization, FDefaultValues);
        if (missing.isEmpty())
            FLocalizations.push_back(std::move(localization));
        else
            Reject(loader.SourceName(index),
                   QStringLiteral("%1 built-in texts are missing, the first of them \"%2\"")
                       .arg(missing.size())
                       .arg(missing.first()));
    }
}

void TCustomLocalizationManager::Reject(const QString& source, const QString& reason)
{
    qCWarning(lcLocalization).noquote() << "Language file not used:" << source << "-" << reason;
    FRejected.push_back({source, reason});
}

int TCustomLocalizationManager::Count() const
{
    return static_cast<int>(FLocalizations.size());
}

const TLocalization& TCustomLocalizationManager::Localizations(int index) const
{
    // Negative and too-large indexes throw, which also covers ActiveLocalization called while the
    // index is -1.
    if (index < 0 || index >= Count())
        throw ELocalizationError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *FLocalizations[static_cast<std::size_t>(index)];
}

void TCustomLocalizationManager::SetActiveLocalizationIndex(int value)
{
    // Choosing the current language again returns here, so nobody is notified.
    if (value == FActiveLocalizationIndex)
        return;
    FActiveLocalizationIndex = value;
    LocalizationChanged();
}

std::uint32_t TCustomLocalizationManager::ActiveLCID() const
{
    // 0 stands for the built-in texts.
    if (FActiveLocalizationIndex == -1)
        return 0;
    return ActiveLocalization().LocaleID();
}

void TCustomLocalizationManager::SetActiveLCID(std::uint32_t value)
{
    int index = -1;
    // The first language with the identifier wins. An identifier that no language has leaves -1,
    // which switches to the built-in texts.
    for (int i = 0; i < Count() && index == -1; ++i) {
        if (FLocalizations[static_cast<std::size_t>(i)]->LocaleID() == value)
            index = i;
    }
    SetActiveLocalizationIndex(index);
}

QString TCustomLocalizationManager::GetText(const QString& key) const
{
    if (FActiveLocalizationIndex == -1)
        return FindText(FDefaultValues, key);
    return ActiveLocalization().GetText(key);
}

bool TCustomLocalizationManager::ContainsKey(const QString& key) const
{
    // Only the built-in table is asked, not the active language.
    return FDefaultValues.contains(key);
}

void TCustomLocalizationManager::AddDefaultValue(const QString& key, const QString& value)
{
    AddUnique(FDefaultValues, key, value);
}

const TLocalization& TCustomLocalizationManager::ActiveLocalization() const
{
    return Localizations(FActiveLocalizationIndex);
}
