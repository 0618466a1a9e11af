#pragma once

#include <cstdint>

#include <QLocale>

class TCustomLocalizationManager;

constexpr std::uint32_t KRussianLCID = 1049;

// The interface language of a first start, before the person has chosen one (no "ActiveLCID" is
// stored): the first accepted language whose primary language (the low ten bits of its locale
// identifier) is the locale's; for a Russian locale the Russian built-in texts; for any other locale
// English, the first accepted language whose primary language is English. Without such a language
// the built-in texts stay. The result is a locale identifier for SetActiveLCID.
std::uint32_t FirstStartLCID(const TCustomLocalizationManager& manager, const QLocale& locale);
