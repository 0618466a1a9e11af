#pragma once

#include <QString>
#include <QStringView>

#include "platform/dataset/TDateTime.h"
#include "platform/dataset/TFieldColumn.h"
#include "platform/dataset/TFieldDef.h"
#include "platform/dataset/TFieldValue.h"
#include "platform/dataset/TRecordStore.h"

class TDataSet;

// A field of a dataset's current record, read and written by name through TDataSet::FieldByName.
// It reads the record under the cursor (in the edit and insert states: the record being edited; in
// a filter callback: the record under test) and writes only in the edit and insert states. The
// conversions between the field's type and the As... types are those of FieldValue. A TField lives
// as long as its dataset's structure: until the dataset is next created, loaded or cloned.
class TField
{
public:
    // FilterSlot: the dataset's record under test, -1 outside a filter pass.
    TField(TDataSet& dataSet, const TRecordStore& store, int index, const qint64& filterSlot);

    const TFieldDef& Def() const { return FDef; }
    const QString& FieldName() const { return Def().Name; }
    TFieldType DataType() const { return Def().DataType; }

    bool IsNull() const;
    QString AsString() const;
    qint32 AsInteger() const
    {
        if (FFilterSlot >= 0 && FColumn.DataType() != TFieldType::ftString &&
            FColumn.DataType() != TFieldType::ftDateTime &&
            !FColumn.IsNull(static_cast<quint32>(FFilterSlot)))
            return FColumn.Integer(static_cast<quint32>(FFilterSlot));
        return FieldValue::ToInteger(Value(), Def());
    }
    TDateTime AsDateTime() const;
    TFieldValue Value() const;

    // A text field's value without a copy: valid until any record of the dataset is next changed.
    // Raises EDataSetError for a field that is not ftString. This and AsInteger read straight from
    // the column during a filter pass, which keeps a pass over many records cheap.
    QStringView AsStringView() const
    {
        if (FFilterSlot >= 0 && FColumn.DataType() == TFieldType::ftString)
            return FColumn.String(static_cast<quint32>(FFilterSlot));
        return ReadStringView();
    }

    // Raise EDataSetError outside the edit and insert states, for the auto-increment field, for a
    // value that does not convert, and for a text longer than the field's size.
    void SetAsString(const QString& value);
    void SetAsInteger(qint32 value);
    void SetAsDateTime(TDateTime value);
    void Clear(); // sets null

private:
    QStringView ReadStringView() const;

    TDataSet& FDataSet;
    int FIndex;
    const TFieldDef& FDef;
    const TFieldColumn& FColumn;
    const qint64& FFilterSlot;
};
