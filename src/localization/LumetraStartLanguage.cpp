/*
 * Picks the language for a first start. It maps the system locale's language to a Windows primary
 * language identifier, then searches the loaded languages, in load order, for one whose locale
 * identifier carries that identifier. English is the second choice, and the Russian identifier is
 * the last.
 */
#include "localization/LumetraStartLanguage.h"

#include <optional>
#include <utility>

#include "localization/TCustomLocalizationManagerUnit.h"

namespace {

// The low ten bits of a locale identifier; for example 0x0807 & 0x3FF gives 0x007, which the table
// pairs with German.
constexpr std::uint32_t KPrimaryLanguageMask = 0x3FF;
constexpr std::uint32_t KPrimaryEnglish = 0x09;

// Windows primary language identifiers of the languages a language file is likely to be made for.
std::uint32_t PrimaryLanguageID(QLocale::Language language)
{
    // Croatian and Serbian share 0x1A, so either locale takes the first loaded file of that
    // primary language.
    static const std::pair<QLocale::Language, std::uint32_t> KPrimaryLanguages[] = {
        {QLocale::Arabic, 0x01},     {QLocale::Bulgarian, 0x02},       {QLocale::Catalan, 0x03},
        {QLocale::Chinese, 0x04},    {QLocale::Czech, 0x05},           {QLocale::Danish, 0x06},
        {QLocale::German, 0x07},     {QLocale::Greek, 0x08},           {QLocale::English, 0x09},
        {QLocale::Spanish, 0x0A},    {QLocale::Finnish, 0x0B},         {QLocale::French, 0x0C},
        {QLocale::Hebrew, 0x0D},     {QLocale::Hungarian, 0x0E},       {QLocale::Icelandic, 0x0F},
        {QLocale::Italian, 0x10},    {QLocale::Japanese, 0x11},        {QLocale::Korean, 0x12},
        {QLocale::Dutch, 0x13},      {QLocale::NorwegianBokmal, 0x14}, {QLocale::Polish, 0x15},
        {QLocale::Portuguese, 0x16}, {QLocale::Romanian, 0x18},        {QLocale::Russian, 0x19},
        {QLocale::Croatian, 0x1A},   {QLocale::Serbian, 0x1A},         {QLocale::Slovak, 0x1B},
        {QLocale::Albanian, 0x1C},   {QLocale::Swedish, 0x1D},         {QLocale::Thai, 0x1E},
        {QLocale::Turkish, 0x1F},    {QLocale::Indonesian, 0x21},      {QLocale::Ukrainian, 0x22},
        {QLocale::Belarusian, 0x23}, {QLocale::Slovenian, 0x24},       {QLocale::Estonian, 0x25},
        {QLocale::Latvian, 0x26},    {QLocale::Lithuanian, 0x27},      {QLocale::Persian, 0x29},
        {QLocale::Vietnamese, 0x2A}, {QLocale::Armenian, 0x2B},        {QLocale::Georgian, 0x37},
        {QLocale::Kazakh, 0x3F},     {QLocale::Uzbek, 0x43},
    };
    for (const auto& [qtLanguage, primary] : KPrimaryLanguages)
        if (qtLanguage == language)
            return primary;
    // Languages not listed get 0, and no file is searched for them.
    return 0;
}

std::optional<std::uint32_t> FirstOfPrimaryLanguage(const TCustomLocalizationManager& manager,
                                                    std::uint32_t primary)
{
    // The first match in the manager's order wins, so with two German files the one loaded first
    // is chosen.
    for (int i = 0; i < manager.Count(); ++i)
        if ((manager.Localizations(i).LocaleID() & KPrimaryLanguageMask) == primary)
            return manager.Localizations(i).LocaleID();
    return std::nullopt;
}

} // namespace

std::uint32_t FirstStartLCID(const TCustomLocalizationManager& manager, const QLocale& locale)
{
    // Russian needs no search: SetActiveLCID with this identifier picks a loaded file that carries
    // exactly it, and otherwise falls back to the built-in texts.
    if (locale.language() == QLocale::Russian)
        return KRussianLCID;
    const std::uint32_t primary = PrimaryLanguageID(locale.language());
    const std::optional<std::uint32_t> own =
        primary != 0 ? FirstOfPrimaryLanguage(manager, primary) : std::nullopt;
    if (own)
        return *own;
    // An English locale without an English file also ends here, at the Russian identifier.
    return FirstOfPrimaryLanguage(manager, KPrimaryEnglish).value_or(KRussianLCID);
}
