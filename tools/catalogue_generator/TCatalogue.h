#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <QString>

// A station catalogue in plain form, as the catalogue server keeps it before it scrambles the
// identifiers: the countries and genres with their decimal identifiers, and the stations in
// catalogue order.

struct TCatalogueEntry
{
    std::int32_t Id = 0;
    QString Name;
};

struct TCatalogueStation
{
    std::int32_t Id = 0; // 0..299999
    QString Title;
    std::int32_t Country = 0;
    std::int32_t Genre = 0;
    std::vector<int> Bitrates; // kbit/s, in the order the server gives them
};

struct TCatalogue
{
    std::vector<TCatalogueEntry> Countries;
    std::vector<TCatalogueEntry> Genres;
    std::vector<TCatalogueStation> Stations;
};

// Raised for a catalogue that cannot be read or written; the message names the file and, for a bad
// source line, its number.
class ECatalogueError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
