#pragma once

#include <cstdint>

#include "catalogue_generator/TCatalogue.h"

// A large made-up catalogue for measurements: about 200 countries and 100 genres, stations with
// titles of two to five words (Latin and Cyrillic, some with "Rock" in them) and one to four of the
// usual bitrates, distinct identifiers spread over 0..299999. The same count and seed give the same
// catalogue on the same standard library. Count must lie in 0..300000.
TCatalogue MakeSyntheticCatalogue(int count, std::uint32_t seed);
