/*
 * Works out, once per station, what the stations filter compares: the list positions of its
 * country and genre, its bitrate-range hits and counts, and its lower-cased title appended to one
 * shared string. The constructor fills a table keyed by AID through a cursor of its own. Current
 * then answers for the record under test and computes any missing entry on demand. Slot chooses
 * between the vector and the outlier map.
 */
#include "catalogue/TStationsFactsUnit.h"

#include "catalogue/TStationsFilterUnit.h"

namespace {

// Appends the lower-cased title; plain ASCII is lowered here, anything else by the general rule.
void AppendLowered(QStringView title, QString& titles)
{
    // The ASCII path must give what LowerTitle gives, so that titles match the lowered search
    // text; any other text uses LowerTitle itself.
    const bool ascii = std::all_of(title.begin(), title.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        titles += LowerTitle(title.toString());
        return;
    }
    const qsizetype start = titles.size();
    // Resizing once and writing through data() avoids one append per character.
    titles.resize(start + title.size());
    QChar* out = titles.data() + start;
    for (QChar c : title)
        *out++ = (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
}

void CountBitrates(QStringView bitrates, const TBitratesArray& ranges, TStationFacts& facts)
{
    for (int bitrate : TBitratesArray::StringToArray(bitrates)) {
        bool counted = false;
        // Every range holding a bitrate sets its hit bit, but only the first one adds to its
        // count: "64 200" sets bits 0, 1 and 2 and gives counts 1, 0, 1.
        for (int i = 0; i < ranges.Count(); ++i) {
            if (ranges.Items(i).Low <= bitrate && bitrate <= ranges.Items(i).High) {
                facts.RangeHits |= static_cast<std::uint8_t>(1u << i);
                if (!counted)
                    ++facts.RangeCounts[static_cast<std::size_t>(i)];
                counted = true;
            }
        }
    }
}

} // namespace

TStationFacts ComputeStationFacts(QStringView title, QStringView country, QStringView genre, QStringView bitrates,
                                  const TStationFactsLists& lists, QString& titles)
{
    TStationFacts facts;
    facts.Known = true;
    facts.Country = lists.Countries.IndexOfEncodedValue(country);
    facts.Genre = lists.Genres.IndexOfEncodedValue(genre);
    CountBitrates(bitrates, lists.Bitrates, facts);
    facts.TitleOffset = static_cast<std::uint32_t>(titles.size());
    AppendLowered(title, titles);
    facts.TitleLength = static_cast<std::uint32_t>(titles.size()) - facts.TitleOffset;
    return facts;
}

TStationsFacts::TStationsFacts(TDataSet& catalogue, const TStationFactsLists& lists)
    : FLists(lists), FAID(catalogue.FieldByName(u"AID")),
      FTitle(catalogue.FieldByName(u"Title")), FCountry(catalogue.FieldByName(u"Country")),
      FGenre(catalogue.FieldByName(u"Genre")), FBitrates(catalogue.FieldByName(u"Bitrates"))
{
    // A cursor of its own reads every record, whatever the catalogue's filter leaves visible.
    TDataSet all;
    all.CloneCursor(catalogue);
    TField& aid = all.FieldByName(u"AID");
    TField& title = all.FieldByName(u"Title");
    TField& country = all.FieldByName(u"Country");
    TField& genre = all.FieldByName(u"Genre");
    TField& bitrates = all.FieldByName(u"Bitrates");
    // With 1000 records, AIDs from 0 to 5024 use the vector, and any AID above that or below 0
    // uses the map.
    FAIDLimit = 4 * all.RecordCount() + 1024;
    FByAID.resize(static_cast<std::size_t>(all.RecordCount()) + 1);
    for (all.First(); !all.Eof(); all.Next()) {
        // A repeated AID keeps the facts of its first record.
        TStationFacts& facts = Slot(aid.AsInteger());
        if (!facts.Known)
            facts = ComputeStationFacts(title.AsStringView(), country.AsStringView(), genre.AsStringView(),
                                        bitrates.AsStringView(), FLists, FLowerTitles);
    }
}

const TStationFacts& TStationsFacts::Current()
{
    // Reads the catalogue's own fields, so it answers for whichever record the catalogue is
    // positioned on.
    TStationFacts& facts = Slot(FAID.AsInteger());
    if (!facts.Known)
        facts = ComputeCurrent();
    return facts;
}

TStationFacts TStationsFacts::ComputeCurrent()
{
    return ComputeStationFacts(FTitle.AsStringView(), FCountry.AsStringView(), FGenre.AsStringView(),
                               FBitrates.AsStringView(), FLists, FLowerTitles);
}

TStationFacts& TStationsFacts::Slot(std::int32_t aid)
{
    if (aid < 0 || aid > FAIDLimit)
        return FOutliers[aid];
    const auto slot = static_cast<std::size_t>(aid);
    // Growing the vector moves its entries, so a reference returned earlier by Slot or Current is
    // invalid once an AID beyond the end has been looked up.
    if (slot >= FByAID.size())
        FByAID.resize(slot + 1);
    return FByAID[slot];
}
