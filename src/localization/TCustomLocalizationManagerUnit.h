#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <QHash>
#include <QString>

class ILocalizationLoader;

// Raised for invalid language data (a parse error, a repeated key, a bad flag) and for lookups that
// find nothing. Loading catches it for the one file that raised it.
class ELocalizationError : public std::runtime_error
{
public:
    explicit ELocalizationError(const QString& message);
};

struct TLocalizationString
{
    QString ID;
    QString Value;
};

// Key/text pairs in file order.
using TLocalizationStringArray = std::vector<TLocalizationString>;

// Texts by key; keys are case-sensitive.
using TLocalizationDictionary = QHash<QString, QString>;

// One language: its locale identifier, its name in its own words and its texts.
class TLocalization
{
public:
    // Throws ELocalizationError when strings holds a key twice.
    TLocalization(std::uint32_t localeID, const QString& displayedName,
                  const TLocalizationStringArray& strings);
    virtual ~TLocalization();
    TLocalization(const TLocalization&) = delete;
    TLocalization& operator=(const TLocalization&) = delete;

    std::uint32_t LocaleID() const { return FLocaleID; }
    const QString& DisplayedName() const { return FDisplayedName; }
    bool ContainsKey(const QString& key) const;
    // Throws ELocalizationError for a key the language does not define.
    QString GetText(const QString& key) const;

private:
    std::uint32_t FLocaleID;
    QString FDisplayedName;
    TLocalizationDictionary FDict;
};

// A language source that loading did not accept, and why.
struct TRejectedLocalization
{
    QString Source; // as the loader names it
    QString Reason;
};

// Holds the built-in texts and the accepted languages, and knows which one is active. Used from the
// user-interface thread only; after loading, its dictionaries are only read.
class TCustomLocalizationManager
{
public:
    virtual ~TCustomLocalizationManager();
    TCustomLocalizationManager(const TCustomLocalizationManager&) = delete;
    TCustomLocalizationManager& operator=(const TCustomLocalizationManager&) = delete;

    // Asks the loader for each of its languages and keeps, in the loader's order, those that define
    // every built-in key. A language that cannot be read or built, or that lacks a built-in key, is
    // skipped; it is logged (category "kolvena.localization") and listed in RejectedLocalizations.
    void LoadLocalizations(ILocalizationLoader& loader);
    // The sources LoadLocalizations skipped, in the loader's order, for the start-up to report.
    const std::vector<TRejectedLocalization>& RejectedLocalizations() const { return FRejected; }

    int Count() const;
    const TLocalization& Localizations(int index) const;

    // -2 until the first choice, -1 for the built-in texts, else an index into the accepted languages.
    // Setting a different value calls LocalizationChanged; setting the current one does nothing.
    int ActiveLocalizationIndex() const { return FActiveLocalizationIndex; }
    void SetActiveLocalizationIndex(int value);

    // 0 while the built-in texts are active. Setting selects the first accepted language with that
    // identifier, or the built-in texts when there is none.
    std::uint32_t ActiveLCID() const;
    void SetActiveLCID(std::uint32_t value);

    // The active language's text. Throws ELocalizationError for a key it lacks and before the first
    // choice of a language.
    QString GetText(const QString& key) const;
    // Whether the built-in table has the key.
    bool ContainsKey(const QString& key) const;
    const TLocalizationDictionary& DefaultValues() const { return FDefaultValues; }

protected:
    // A base constructor cannot reach an override, so each concrete manager calls
    // InitializeDefaultValues from its own constructor, before anything else.
    TCustomLocalizationManager();

    // Called after the active index changed.
    virtual void LocalizationChanged() = 0;
    // Fills the built-in table through AddDefaultValue.
    virtual void InitializeDefaultValues() = 0;
    // Throws ELocalizationError when the key is already present.
    void AddDefaultValue(const QString& key, const QString& value);

private:
    const TLocalization& ActiveLocalization() const;
    void Reject(const QString& source, const QString& reason);

    int FActiveLocalizationIndex = -2;
    std::vector<std::unique_ptr<TLocalization>> FLocalizations;
    std::vector<TRejectedLocalization> FRejected;
    TLocalizationDictionary FDefaultValues;
};
