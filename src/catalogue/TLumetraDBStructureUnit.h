#pragma once

#include "platform/dataset/TFieldDef.h"

// The field definitions of the program's data files as it ships them (the empty templates and the
// initial catalogue). A running program takes the definitions from the files it finds.
TFieldDefs StationsDBFieldDefs();     // AID, ID, Title, Country, Genre, Bitrates, ActiveBitrate
TFieldDefs FavouritesDBFieldDefs();   // AID, ID, Title, Country, Genre
TFieldDefs HistoryDBFieldDefs();      // ID, Title, Country, Genre, LastPlayDateTime
TFieldDefs UserStationsDBFieldDefs(); // AID, Title, StreamURL
