/*
 * Builds the program's languages from ".lmlang" files. The loader picks the files of one folder,
 * TLumetraFileParser reads each file's header entries and data lines, and TLumetraLocalization
 * decodes and checks the Base64 flag picture. The manager fills the built-in table before reading
 * files, because a file is accepted only when it defines every built-in key. Language changes
 * reach the forms through a hook installed by the user-interface layer. The crash reporter gets
 * its texts through TranslateCrashReporterText, which falls back to the key.
 */
#include "localization/LumetraLocalizationUnit.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include <QByteArray>

#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraDefaultStrings.h"
#include "localization/TPngCheck.h"
#include "platform/messages/TMessageWindow.h"

std::unique_ptr<TLumetraLocalizationManager> LocalizationManager;

namespace {

// Empty until SetBroadcastToFormsHook installs one; until then LocalizationChanged does nothing.
std::function<void(TMessage&)> BroadcastToFormsHook;

ELocalizationError InvalidFlag()
{
    return ELocalizationError(QStringLiteral("Invalid flag PNG string"));
}

QByteArray DecodeFlag(const QString& flagPNGString)
{
    // A character outside the Base64 alphabet aborts decoding instead of being skipped, so a
    // damaged string is rejected as a whole.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(flagPNGString.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw InvalidFlag();
    return *decoded;
}

} // namespace

TLumetraLocalization::TLumetraLocalization(std::uint32_t localeID, const QString& displayedName,
                                           const QString& flagPNGString,
                                           const TLocalizationStringArray& strings)
    : TLocalization(localeID, displayedName, strings), FFlagPNG(DecodeFlag(flagPNGString))
{
    // The decoded bytes must also pass as a PNG; the size found there is kept for the windows.
    const std::optional<QSize> size = CheckPng(FFlagPNG);
    if (!size)
        throw InvalidFlag();
    FFlagSize = *size;
}

TLumetraFileParser::TLumetraFileParser(QIODevice& stream) : TCustomFileParser(stream) {}

std::uint32_t TLumetraFileParser::GetLCID() const
{
    const QString text = GetHeaderValue(QStringLiteral("LCID"), QStringLiteral("No LCID found in file"));
    bool ok = false;
    // Base 10 only: "0x419" leaves ok false and raises the conversion error.
    const std::uint32_t lcid = text.toUInt(&ok, 10);
    if (!ok)
        throw ELocalizationError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return lcid;
}

QString TLumetraFileParser::GetDisplayedName() const
{
    return GetHeaderValue(QStringLiteral("DisplayedName"), QStringLiteral("No displayed name found in file"));
}

QString TLumetraFileParser::GetFlagPNGString() const
{
    return GetHeaderValue(QStringLiteral("FlagPNGString"),
                          QStringLiteral("No flag PNG string found in file"));
}

TLocalizationStringArray TLumetraFileParser::GetStrings() const
{
    const QStringList& lines = FileStrings();
    const auto isDataHeader = [](const QString& line) {
        return line.compare(QLatin1String("[Data]"), Qt::CaseInsensitive) == 0;
    };
    // Only the first "[Data]" line counts; every non-comment line after it becomes data, header
    // entries included.
    const auto header = std::find_if(lines.cbegin(), lines.cend(), isDataHeader);
    if (header == lines.cend())
        throw ELocalizationError(QStringLiteral("No data header found in file"));

    TLocalizationStringArray strings;
    for (auto line = std::next(header); line != lines.cend(); ++line) {
        if (line->isEmpty() || line->startsWith(u'#'))
            continue;
        const qsizetype separator = line->indexOf(u'=');
        // separator is -1 when the line has no "=" and 0 when the key is empty, and both stop the
        // parse. Example: "Title=" gives key "Title" with empty text, while "=x" throws.
        if (separator <= 0)
            throw ELocalizationError(QStringLiteral("Empty param name"));
        strings.push_back({line->first(separator), line->sliced(separator + 1)});
    }
    return strings;
}

std::unique_ptr<TLocalization> TLumetraFileParser::CreateLocalization() const
{
    // The order of these calls decides which error a file with several faults reports: a file
    // lacking both DisplayedName and "[Data]" reports the displayed name.
    const QString displayedName = GetDisplayedName();
    const QString flagPNGString = GetFlagPNGString();
    const TLocalizationStringArray strings = GetStrings();
    const std::uint32_t localeID = GetLCID();
    return std::make_unique<TLumetraLocalization>(localeID, displayedName, flagPNGString, strings);
}

QString TLumetraFileParser::GetHeaderValue(const QString& name, const QString& missingMessage) const
{
    // The first matching line wins, even one after "[Data]"; "lcid=1" matches "LCID" because case
    // is ignored.
    for (const QString& line : FileStrings()) {
        const qsizetype separator = line.indexOf(u'=');
        if (separator >= 0 && line.first(separator).compare(name, Qt::CaseInsensitive) == 0)
            return line.sliced(separator + 1);
    }
    throw ELocalizationError(missingMessage);
}

TLumetraFilesLocalizationLoader::TLumetraFilesLocalizationLoader(const QString& folderPath, bool scanNested,
                                                                 TFileParserClass fileParserClass)
    : TCustomFilesLocalizationLoader(std::move(fileParserClass))
{
    CollectLocalizationFiles(folderPath, scanNested);
}

bool TLumetraFilesLocalizationLoader::IsLocalizationFile(const QString& path) const
{
    const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Example: "de.lmlang" is taken, while "de.LMLANG" and "de.lmlang.bak" are not.
    return dot >= 0 && name.sliced(dot) == QLatin1String(".lmlang");
}

TLumetraLocalizationManager::TLumetraLocalizationManager()
    : TLumetraLocalizationManager(TLumetraPathManager::GetLanguagesFolderPath())
{}

TLumetraLocalizationManager::TLumetraLocalizationManager(const QString& languagesFolderPath)
{
    // Defaults come first because LoadLocalizations rejects a file that lacks any of them; with an
    // empty table every file would pass.
    InitializeDefaultValues();
    TLumetraFilesLocalizationLoader loader(languagesFolderPath, false,
                                           FileParserClassOf<TLumetraFileParser>());
    LoadLocalizations(loader);
}

TLumetraLocalizationManager::~TLumetraLocalizationManager()
{
    // Set in the body, before the base class's members are destroyed, so that
    // TranslateCrashReporterText returns the key from then on.
    FIsFreeing.store(true);
}

void TLumetraLocalizationManager::LocalizationChanged()
{
    TMessage message;
    message.Msg = WM_LANGUAGE_CHANGED;
    if (BroadcastToFormsHook)
        BroadcastToFormsHook(message);
}

void TLumetraLocalizationManager::InitializeDefaultValues()
{
    for (const TLumetraDefaultString& item : LumetraDefaultStrings())
        AddDefaultValue(QStringView(item.ID).toString(), QStringView(item.Value).toString());
}

void SetBroadcastToFormsHook(std::function<void(TMessage&)> hook)
{
    BroadcastToFormsHook = std::move(hook);
}

QString TranslateCrashReporterText(const QString& key)
{
    const TLumetraLocalizationManager* manager = LocalizationManager.get();
    // ContainsKey checks the built-in table only, so a key unknown there returns at once without
    // reaching GetText.
    if (manager == nullptr || manager->IsFreeing() || !manager->ContainsKey(key))
        return key;
    try {
        return manager->GetText(key);
    } catch (const ELocalizationError&) {
        return key;
    }
}
