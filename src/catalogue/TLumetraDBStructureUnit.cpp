/*
 * Builds the field definitions of the four data files. The catalogue, favourites and history share
 * the station fields through one helper, and each adds its own fields around them.
 */
#include "catalogue/TLumetraDBStructureUnit.h"

namespace {

// Six characters, the length of an encoded station identifier.
constexpr int KIDSize = 6;
// Four characters, the length of an encoded country or genre identifier.
constexpr int KCountryGenreSize = 4;
constexpr int KTitleSize = 255;
constexpr int KBitratesSize = 64;
constexpr int KActiveBitrateSize = 8;
constexpr int KStreamURLSize = 2048;

void AddStationFields(TFieldDefs& defs)
{
    defs.Add("ID", TFieldType::ftString, KIDSize);
    defs.Add("Title", TFieldType::ftString, KTitleSize);
    defs.Add("Country", TFieldType::ftString, KCountryGenreSize);
    defs.Add("Genre", TFieldType::ftString, KCountryGenreSize);
}

} // namespace

TFieldDefs StationsDBFieldDefs()
{
    TFieldDefs defs;
    defs.Add("AID", TFieldType::ftAutoInc);
    AddStationFields(defs);
    defs.Add("Bitrates", TFieldType::ftString, KBitratesSize);
    defs.Add("ActiveBitrate", TFieldType::ftString, KActiveBitrateSize);
    return defs;
}

TFieldDefs FavouritesDBFieldDefs()
{
    TFieldDefs defs;
    defs.Add("AID", TFieldType::ftAutoInc);
    AddStationFields(defs);
    return defs;
}

TFieldDefs HistoryDBFieldDefs()
{
    TFieldDefs defs;
    // History has no AID. Its rows are ordered by LastPlayDateTime instead.
    AddStationFields(defs);
    defs.Add("LastPlayDateTime", TFieldType::ftDateTime);
    return defs;
}

TFieldDefs UserStationsDBFieldDefs()
{
    TFieldDefs defs;
    defs.Add("AID", TFieldType::ftAutoInc);
    defs.Add("Title", TFieldType::ftString, KTitleSize);
    defs.Add("StreamURL", TFieldType::ftString, KStreamURLSize);
    return defs;
}
