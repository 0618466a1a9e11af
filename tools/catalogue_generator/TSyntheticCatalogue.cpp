/*
 * Builds a made-up catalogue from a std::mt19937 seeded by the caller, so with the same standard
 * library the same seed and count give the same catalogue. It draws 200 countries and 100 genres
 * first, then a pool of 2000 place names, then a shuffle of all 300000 station identifiers, and
 * finally each station's title, country, genre and bitrates. All helpers draw from the one
 * generator, so changing the number or order of draws in any helper shifts everything drawn after
 * it. Stations are produced in sequence, so a smaller count yields a prefix of a larger one.
 */
#include "catalogue_generator/TSyntheticCatalogue.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <unordered_set>

#include <QStringList>

namespace {

// Besides fixing how many entries MakeCountries and MakeGenres produce, these counts are the
// ranges used to pick a station's country and genre, so those vectors must have exactly these
// sizes.
constexpr int KCountryCount = 200;
constexpr int KGenreCount = 100;
constexpr int KStationIdCount = 300000;
// A station gets between one and four distinct values from these seven.
constexpr int KBitrates[] = {32, 64, 96, 128, 192, 256, 320};

using TRandom = std::mt19937;

int Pick(TRandom& random, int count)
{
    // The result lies in 0..count-1 inclusive, so count must be at least 1.
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

bool Chance(TRandom& random, int percent)
{
    // Chance(random, 15) is true when Pick returns 0..14, which is 15 of 100 equally likely
    // outcomes.
    return Pick(random, 100) < percent;
}

const QString& PickOf(TRandom& random, const QStringList& words)
{
    return words[Pick(random, static_cast<int>(words.size()))];
}

// A made-up place name of two or three syllables, Latin or Cyrillic.
QString PlaceName(TRandom& random, bool cyrillic)
{
    static const QStringList latinSyllables = {
        u"ka"_qs,  u"lo"_qs,  u"ver"_qs, u"mo"_qs,  u"ra"_qs,  u"sten"_qs, u"bel"_qs,
        u"do"_qs,  u"ni"_qs,  u"ost"_qs, u"va"_qs,  u"ri"_qs,  u"mar"_qs,  u"tan"_qs,
        u"sel"_qs, u"gra"_qs, u"lin"_qs, u"cor"_qs, u"ban"_qs, u"ely"_qs,  u"thor"_qs};
    static const QStringList cyrillicSyllables = {u"за"_qs,  u"ре"_qs, u"бор"_qs, u"сла"_qs, u"ви"_qs,
                                                  u"но"_qs,  u"ка"_qs, u"гор"_qs, u"ле"_qs,  u"ста"_qs,
                                                  u"мир"_qs, u"ра"_qs, u"дуб"_qs, u"ве"_qs};
    const QStringList& syllables = cyrillic ? cyrillicSyllables : latinSyllables;
    QString name;
    // 2 + Pick(random, 2) gives two or three syllables. For example, "ka" + "ver" becomes "Kaver"
    // after the first letter is upper-cased.
    const int count = 2 + Pick(random, 2);
    for (int i = 0; i < count; ++i)
        name += PickOf(random, syllables);
    name[0] = name[0].toUpper();
    return name;
}

std::vector<TCatalogueEntry> MakeCountries(TRandom& random)
{
    static const QStringList endings = {QString(), u"ia"_qs, u"land"_qs, u"stan"_qs, u"a"_qs};
    std::vector<TCatalogueEntry> countries;
    std::unordered_set<QString> names;
    // Duplicate names are thrown away and drawn again, so the number of draws varies. Identifiers
    // are the positions 1..200. Cyrillic names get no ending because all the endings are Latin,
    // and the empty ending leaves some Latin names bare.
    while (static_cast<int>(countries.size()) < KCountryCount) {
        const bool cyrillic = Chance(random, 15);
        const QString name = PlaceName(random, cyrillic) + (cyrillic ? QString() : PickOf(random, endings));
        if (names.insert(name).second)
            countries.push_back({static_cast<std::int32_t>(countries.size()) + 1, name});
    }
    return countries;
}

const QStringList& GenreWords()
{
    // This list is shared with station titles, and it holds 32 words, some of them Cyrillic.
    static const QStringList words = {
        u"Rock"_qs,   u"Pop"_qs,     u"Jazz"_qs,   u"Blues"_qs,    u"House"_qs,   u"Techno"_qs,
        u"Trance"_qs, u"Metal"_qs,   u"Soul"_qs,   u"Funk"_qs,     u"Reggae"_qs,  u"Country"_qs,
        u"Folk"_qs,   u"Ambient"_qs, u"Lounge"_qs, u"Chillout"_qs, u"Hip-Hop"_qs, u"Classical"_qs,
        u"Disco"_qs,  u"Latin"_qs,   u"Oldies"_qs, u"News"_qs,     u"Talk"_qs,    u"Dance"_qs,
        u"Punk"_qs,   u"Gospel"_qs,  u"Swing"_qs,  u"Chanson"_qs,  u"Шансон"_qs,  u"Рок"_qs,
        u"Поп"_qs,    u"Джаз"_qs,
    };
    return words;
}

std::vector<TCatalogueEntry> MakeGenres(TRandom& random)
{
    static const QStringList modifiers = {u"Classic"_qs,     u"Deep"_qs,   u"Indie"_qs,  u"Hard"_qs,
                                          u"Progressive"_qs, u"Smooth"_qs, u"Modern"_qs, u"Acoustic"_qs,
                                          u"Euro"_qs,        u"Nu"_qs};
    std::vector<TCatalogueEntry> genres;
    std::unordered_set<QString> names;
    // All 32 base words take identifiers 1..32 in list order without any randomness. Random
    // "modifier word" pairs then fill up to 100: 10 × 32 = 320 possible pairs is more than the 68
    // needed.
    for (const QString& word : GenreWords()) {
        names.insert(word);
        genres.push_back({static_cast<std::int32_t>(genres.size()) + 1, word});
    }
    while (static_cast<int>(genres.size()) < KGenreCount) {
        const QString name = PickOf(random, modifiers) + u' ' + PickOf(random, GenreWords());
        if (names.insert(name).second)
            genres.push_back({static_cast<std::int32_t>(genres.size()) + 1, name});
    }
    return genres;
}

QString Frequency(TRandom& random)
{
    // tenths lies in 876..1079, giving 87.6 to 107.9. For example, 1003 becomes "100.3".
    const int tenths = 876 + Pick(random, 204);
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(tenths % 10);
}

bool IsCyrillic(const QString& word)
{
    // The script is judged from the first character alone, so the word must not be empty. Place
    // names always have at least two syllables.
    return word.front().script() == QChar::Script_Cyrillic;
}

// Two to five words: an optional lead word, a place, an optional genre word, then tail words; the
// lead and the tail words follow the place's script.
QString StationTitle(TRandom& random, const std::vector<QString>& places)
{
    static const QStringList latinLeads = {u"Radio"_qs, u"Rádio"_qs, u"Radyo"_qs, u"The"_qs};
    static const QStringList latinTails = {u"FM"_qs,   u"Online"_qs, u"Hits"_qs, u"Live"_qs,    u"24/7"_qs,
                                           u"Wave"_qs, u"Gold"_qs,   u"Club"_qs, u"Classics"_qs};
    static const QStringList cyrillicLeads = {u"Радио"_qs, u"Радио"_qs, u"Волна"_qs};
    static const QStringList cyrillicTails = {u"FM"_qs, u"Онлайн"_qs, u"Хиты"_qs, u"Волна"_qs, u"24/7"_qs};
    const QString& place = places[static_cast<std::size_t>(Pick(random, static_cast<int>(places.size())))];
    const bool cyrillic = IsCyrillic(place);
    // wordCount is 2..5. With a lead word and a place, a count of 2 leaves no room for the genre
    // word. The genre word may be Latin even after a Cyrillic place.
    const int wordCount = 2 + Pick(random, 4);
    QStringList words;
    if (Chance(random, 50))
        words << PickOf(random, cyrillic ? cyrillicLeads : latinLeads);
    words << place;
    if (words.size() < wordCount && Chance(random, 60))
        words << PickOf(random, GenreWords());
    const QStringList& tails = cyrillic ? cyrillicTails : latinTails;
    while (words.size() < wordCount) {
        const QString word = Chance(random, 30) ? Frequency(random) : PickOf(random, tails);
        // Any word already present is drawn again, including a lead word repeated as a tail word,
        // such as "Волна". With the tails and 204 possible frequencies, enough distinct words
        // remain to fill five slots.
        if (!words.contains(word))
            words << word;
    }
    return words.join(u' ');
}

std::vector<int> StationBitrates(TRandom& random)
{
    std::vector<int> bitrates(std::begin(KBitrates), std::end(KBitrates));
    std::shuffle(bitrates.begin(), bitrates.end(), random);
    // After the shuffle, the first 1..4 values are kept and then sorted ascending. For example,
    // {256, 32, 128, …} with Pick returning 2 keeps {256, 32, 128} and sorts it to {32, 128, 256}.
    bitrates.resize(static_cast<std::size_t>(1 + Pick(random, 4)));
    std::sort(bitrates.begin(), bitrates.end());
    return bitrates;
}

} // namespace

TCatalogue MakeSyntheticCatalogue(int count, std::uint32_t seed)
{
    // Only 300000 distinct identifiers exist, so count is capped there. A negative count gives no
    // stations, but countries and genres are still built.
    count = std::clamp(count, 0, KStationIdCount);
    TRandom random(seed);
    TCatalogue catalogue;
    catalogue.Countries = MakeCountries(random);
    catalogue.Genres = MakeGenres(random);

    // The pool may hold repeated names, and about 25% of them are Cyrillic.
    std::vector<QString> places(2000);
    for (QString& place : places)
        place = PlaceName(random, Chance(random, 25));
    std::vector<std::int32_t> ids(KStationIdCount);
    std::iota(ids.begin(), ids.end(), 0);
    // Taking the first count identifiers of this shuffle gives distinct identifiers in random
    // order, which satisfies the duplicate check in ReadStations.
    std::shuffle(ids.begin(), ids.end(), random);

    catalogue.Stations.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TCatalogueStation station;
        station.Id = ids[static_cast<std::size_t>(i)];
        station.Title = StationTitle(random, places);
        // This relies on MakeCountries and MakeGenres returning exactly KCountryCount and
        // KGenreCount entries.
        station.Country = catalogue.Countries[static_cast<std::size_t>(Pick(random, KCountryCount))].Id;
        station.Genre = catalogue.Genres[static_cast<std::size_t>(Pick(random, KGenreCount))].Id;
        station.Bitrates = StationBitrates(random);
        catalogue.Stations.push_back(std::move(station));
    }
    return catalogue;
}
