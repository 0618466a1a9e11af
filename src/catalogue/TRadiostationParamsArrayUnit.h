#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QDate>
#include <QString>

#include "platform/dataset/TDateTime.h"

// Parameter lists: the country, genre, bitrate-range and time-range choices of the lists, each item
// with its display text and a counter that the record filters fill (faceted counts).

enum TRadiostationParam
{
    ftCountry,
    ftGenre,
    ftBitrate,
    ftTime,
};

enum TBitrateRange
{
    br8to64,
    br64to128,
    br128to320,
};

enum TTimeRange
{
    trToday,
    trYesterday,
    trThisWeek,
    trThisMonth,
};

class TCountedParamObject
{
public:
    virtual ~TCountedParamObject() = default;

    int Counter = 0;
    QString Value;
};

class TEncodedIndexedParamObject : public TCountedParamObject
{
public:
    TEncodedIndexedParamObject(const QString& value, const QString& encodedValue);

    QString EncodedValue;
};

class TBitrateRangeObject : public TCountedParamObject
{
public:
    explicit TBitrateRangeObject(TBitrateRange bitrateRange);
    void RefreshStringValue();

    TBitrateRange BitrateRange;
    int Low;
    int High;
};

class TTimeRangeObject : public TCountedParamObject
{
public:
    explicit TTimeRangeObject(TTimeRange timeRange);
    void RefreshStringValue();
    // Whether the date-time lies in the range as seen on the given day (today by default).
    bool IsAcceptValue(TDateTime dateTime, const QDate& today = QDate::currentDate()) const;

    TTimeRange TimeRange;
};

// What the filter boxes read of any parameter list, whatever its items: how many there are, each
// item's text and counter, which filter variable the list stands for, and the caption of the line for
// all items.
class TCustomParamObjectArray
{
public:
    explicit TCustomParamObjectArray(TRadiostationParam filterVariable) : FFilterVariable(filterVariable) {}
    virtual ~TCustomParamObjectArray() = default;
    TCustomParamObjectArray(const TCustomParamObjectArray&) = delete;
    TCustomParamObjectArray& operator=(const TCustomParamObjectArray&) = delete;

    virtual int Count() const = 0;
    virtual const TCountedParamObject& Param(int index) const = 0; // 0 <= index < Count()
    TRadiostationParam FilterVariable() const { return FFilterVariable; }
    // The localised caption of the first line, which stands for all items.
    QString GetTotalItemCaption() const;

private:
    TRadiostationParam FFilterVariable;
};

// A list of counted items that owns them.
template <typename T>
class TCountedParamObjectArray : public TCustomParamObjectArray
{
public:
    using TCustomParamObjectArray::TCustomParamObjectArray;

    int Count() const final { return static_cast<int>(FItems.size()); }
    const TCountedParamObject& Param(int index) const final { return Items(index); }
    T& Items(int index) { return *FItems[static_cast<std::size_t>(index)]; }
    const T& Items(int index) const { return *FItems[static_cast<std::size_t>(index)]; }

    void ResetCounters()
    {
        for (auto& item : FItems)
            item->Counter = 0;
    }

protected:
    void Append(std::unique_ptr<T> item) { FItems.push_back(std::move(item)); }
    std::vector<std::unique_ptr<T>>& ItemList() { return FItems; }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

class TEncodedParamObjectArray : public TCountedParamObjectArray<TEncodedIndexedParamObject>
{
public:
    using TCountedParamObjectArray::TCountedParamObjectArray;

    // Position of the first item with this encoded value (compared exactly); -1 when none.
    int IndexOfEncodedValue(QStringView encodedValue) const;
    QString DecodeValue(const QString& encodedValue) const;
    void CountEncodedParam(const QString& encodedValue);

protected:
    // Rebuilds the lookup from encoded value to first position; call after the items change.
    void RebuildIndex();

private:
    // First positions by value: four upper-case hexadecimal digits (every value the converter writes)
    // are looked up in a table of 65536, anything else in the map.
    std::vector<int> FIndexOfCode;
    std::unordered_map<QString, int> FIndexOfEncodedValue;
};

// A country or genre list read from its file: a JSON array of {"nm": name, "id": decimal id}, sorted
// by name (ordinal). A missing or unreadable file gives an empty list and elements without a usable
// name or id are left out; both are reported as warnings, so a damaged list never stops the program.
class TFileListParamObjectArray : public TEncodedParamObjectArray
{
public:
    TFileListParamObjectArray(TRadiostationParam filterVariable, const QString& filePath);
};

class TCountriesArray : public TFileListParamObjectArray
{
public:
    TCountriesArray(); // country.db of the user data folder
    explicit TCountriesArray(const QString& filePath);
};

class TGenresArray : public TFileListParamObjectArray
{
public:
    TGenresArray(); // genre.db of the user data folder
    explicit TGenresArray(const QString& filePath);
};

class TBitratesArray : public TCountedParamObjectArray<TBitrateRangeObject>
{
public:
    TBitratesArray();

    void RefreshStringValues();
    // The numbers of a "Bitrates" text: pieces split at single spaces, a piece that is not a number
    // giving 0, a trailing space adding nothing.
    static std::vector<int> StringToArray(QStringView bitrates);
    // Adds each bitrate to the first range holding it.
    void CountBitratesArray(const std::vector<int>& bitrates);
};

class TTimeRangesArray : public TCountedParamObjectArray<TTimeRangeObject>
{
public:
    TTimeRangesArray();

    void RefreshStringValues();
    // Adds 1 to every range that accepts the date-time.
    void CountDateTime(TDateTime dateTime, const QDate& today = QDate::currentDate());
};
