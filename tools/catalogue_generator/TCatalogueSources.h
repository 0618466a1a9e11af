#pragma once

#include <QString>

#include "catalogue_generator/TCatalogue.h"

// Reads the text sources of a catalogue from one folder, all UTF-8 with one record per line; empty
// lines and lines starting with "#" are skipped, fields are separated by tabs:
//   countries.txt  id, name
//   genres.txt     id, name
//   stations.txt   id, title, country id, genre id, bitrates (decimal numbers, single spaces)
// Identifiers are plain decimal numbers: stations 0..299999, countries and genres 0..65535 except the
// one whose stored form would read back as "no country" ("FFFF"). Raises ECatalogueError for the
// first line that breaks a rule: a wrong number of fields, an identifier out of range or given twice,
// an empty or over-long text, a station whose country or genre is not listed, a bad bitrate list.
TCatalogue ReadCatalogueSources(const QString& folderPath);
