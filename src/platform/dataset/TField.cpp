/*
 * TField gives typed access to one field of a TDataSet. It holds the field's position, definition
 * and store column, and every read or write goes back through the dataset's ReadValue or
 * WriteValue, so the dataset decides which record it acts on. Typed getters and setters convert
 * through the FieldValue helpers, using the field's definition.
 */
#include "platform/dataset/TField.h"

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TDataSet.h"

// filterSlot is bound by reference to a value the caller owns, so that value must outlive the
// field.
TField::TField(TDataSet& dataSet, const TRecordStore& store, int index, const qint64& filterSlot)
    : FDataSet(dataSet), FIndex(index), FDef(store.FieldDefs()[index]), FColumn(store.Column(index)),
      FFilterSlot(filterSlot)
{}

bool TField::IsNull() const
{
    // A value is null exactly when it holds std::monostate.
    return std::holds_alternative<std::monostate>(Value());
}

QString TField::AsString() const
{
    return FieldValue::ToString(Value(), Def());
}

TDateTime TField::AsDateTime() const
{
    return FieldValue::ToDateTime(Value(), Def());
}

TFieldValue TField::Value() const
{
    return FDataSet.ReadValue(FIndex);
}

QStringView TField::ReadStringView() const
{
    // The type is checked before the dataset is asked, so a non-text field raises here instead of
    // reaching the dataset's string read.
    if (DataType() != TFieldType::ftString)
        throw EDataSetError(QStringLiteral("Field '%1' is not a text field").arg(FieldName()));
    return FDataSet.ReadStringView(FIndex);
}

void TField::SetAsString(const QString& value)
{
    FDataSet.WriteValue(FIndex, FieldValue::FromString(value, Def()));
}

void TField::SetAsInteger(qint32 value)
{
    FDataSet.WriteValue(FIndex, FieldValue::FromInteger(value, Def()));
}

void TField::SetAsDateTime(TDateTime value)
{
    FDataSet.WriteValue(FIndex, FieldValue::FromDateTime(value, Def()));
}

void TField::Clear()
{
    FDataSet.WriteValue(FIndex, TFieldValue());
}
