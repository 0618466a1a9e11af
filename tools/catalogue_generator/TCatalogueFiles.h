#pragma once

#include <QString>

#include "catalogue_generator/TCatalogue.h"

// Writes the data the program ships into a folder (created when missing): stations.db with the
// catalogue (identifiers in stored form, AID in catalogue order, no chosen bitrate), country.db and
// genre.db (JSON arrays of {"nm", "id"}), and the empty templates of favourites, history and user
// stations. Every file is replaced only when written completely. Raises ECatalogueError.
void WriteShippedData(const TCatalogue& catalogue, const QString& folderPath);

// Writes the catalogue as the catalogue server delivers it, for a demo server: convert.json (one JSON
// object per line with "id", "btr", "cntr", "gnr", "nm", identifiers in stored form), country.json
// and genre.json (byte for byte what country.db and genre.db hold). Raises ECatalogueError.
void WriteServerDocuments(const TCatalogue& catalogue, const QString& folderPath);
