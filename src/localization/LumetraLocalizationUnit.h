#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QSize>
#include <QString>

#include "localization/TCustomFilesLocalizationLoaderUnit.h"
#include "localization/TCustomFileParserUnit.h"
#include "localization/TCustomLocalizationManagerUnit.h"

struct TMessage;

// A language with its flag picture.
class TLumetraLocalization : public TLocalization
{
public:
    // flagPNGString is a PNG picture in standard Base64. Throws ELocalizationError when it does not
    // decode to a whole PNG file or when strings holds a key twice. The windows draw the picture.
    TLumetraLocalization(std::uint32_t localeID, const QString& displayedName, const QString& flagPNGString,
                         const TLocalizationStringArray& strings);

    const QByteArray& FlagPNG() const { return FFlagPNG; }
    QSize FlagSize() const { return FFlagSize; }

private:
    QByteArray FFlagPNG;
    QSize FFlagSize;
};

// The ".lmlang" grammar. The header entries "LCID", "DisplayedName" and "FlagPNGString" are the first
// lines, anywhere in the file, whose text before the first "=" equals the entry's name in any case;
// the value is everything after that "=". Data lines follow the first line that is exactly "[Data]"
// in any case; empty lines and lines starting with "#" are skipped, and every other line is split at
// its first "=" into key and text, nothing trimmed.
class TLumetraFileParser : public TCustomFileParser
{
public:
    explicit TLumetraFileParser(QIODevice& stream);

    // Decimal; throws "No LCID found in file" or a conversion error.
    std::uint32_t GetLCID() const override;
    // Throws "No displayed name found in file".
    QString GetDisplayedName() const override;
    // Throws "No flag PNG string found in file".
    QString GetFlagPNGString() const;
    // Throws "No data header found in file", or "Empty param name" for a data line whose key is
    // empty or that has no "=".
    TLocalizationStringArray GetStrings() const override;
    // A TLumetraLocalization from the displayed name, flag, strings and locale identifier, asked for
    // in this order.
    std::unique_ptr<TLocalization> CreateLocalization() const override;

private:
    QString GetHeaderValue(const QString& name, const QString& missingMessage) const;
};

// Takes the files whose extension is ".lmlang", compared case-sensitively.
class TLumetraFilesLocalizationLoader : public TCustomFilesLocalizationLoader
{
public:
    TLumetraFilesLocalizationLoader(const QString& folderPath, bool scanNested,
                                    TFileParserClass fileParserClass);

protected:
    bool IsLocalizationFile(const QString& path) const override;
};

// The program's manager: the built-in table and the ".lmlang" files of one folder (its sub-folders
// are not looked at), loaded once at construction. Used from the user-interface thread.
class TLumetraLocalizationManager : public TCustomLocalizationManager
{
public:
    // Loads the languages of TLumetraPathManager::GetLanguagesFolderPath().
    TLumetraLocalizationManager();
    explicit TLumetraLocalizationManager(const QString& languagesFolderPath);
    ~TLumetraLocalizationManager() override;

    // Set from the start of destruction on.
    bool IsFreeing() const { return FIsFreeing.load(); }

protected:
    // Broadcasts WM_LANGUAGE_CHANGED through the hook installed with SetBroadcastToFormsHook.
    void LocalizationChanged() override;
    void InitializeDefaultValues() override;

private:
    // Written by the destructor; read by TranslateCrashReporterText, which runs on whichever thread
    // the crash reporter uses.
    std::atomic<bool> FIsFreeing{false};
};

// The one manager of the program; the start-up routine creates it and frees it after the message
// loop.
extern std::unique_ptr<TLumetraLocalizationManager> LocalizationManager;

// Delivers a message synchronously to every form and its controls. The user-interface layer installs
// it; without one, a language change notifies nobody. Install and call on the user-interface thread.
void SetBroadcastToFormsHook(std::function<void(TMessage&)> hook);

// The crash reporter's translation: the key itself when there is no manager, while it is being
// freed, when the built-in table lacks the key or when no text can be had; otherwise GetText(key).
QString TranslateCrashReporterText(const QString& key);
