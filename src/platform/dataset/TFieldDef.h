#pragma once

#include <vector>

#include <QString>
#include <QStringView>

// The types a field can have. ftAutoInc is a 32-bit integer that the dataset fills when a new
// record is posted and that is never written by its user; ftDateTime holds a TDateTime.
enum class TFieldType : quint8
{
    ftString = 1,
    ftInteger = 2,
    ftAutoInc = 3,
    ftDateTime = 4,
};

struct TFieldDef
{
    QString Name;
    TFieldType DataType = TFieldType::ftString;
    int Size = 0;          // ftString: the longest text in UTF-16 code units, 0 for no limit
    bool Required = false; // a posted record must have a value (not null) in this field

    bool operator==(const TFieldDef&) const = default;
};

// The ordered field definitions of a dataset. Names are unique without regard to case; at most
// KMaxFields fields, at most one of them ftAutoInc. Validate raises EDataSetError when the list
// breaks one of these rules or a name is empty or longer than KMaxNameLength.
class TFieldDefs
{
public:
    static constexpr int KMaxFields = 64;
    static constexpr int KMaxNameLength = 255;

    void Add(const QString& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear() { FItems.clear(); }

    int Count() const { return static_cast<int>(FItems.size()); }
    const TFieldDef& operator[](int index) const { return FItems[static_cast<std::size_t>(index)]; }
    int IndexOf(QStringView name) const; // -1 when there is no such field
    int AutoIncField() const;            // -1 when there is none

    void Validate() const;

    bool operator==(const TFieldDefs&) const = default;

private:
    std::vector<TFieldDef> FItems;
};
