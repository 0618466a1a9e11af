#pragma once

#include <variant>

#include <QString>
#include <QVariant>

#include "platform/dataset/TDateTime.h"
#include "platform/dataset/TFieldDef.h"

// One field's value: null, an integer (ftInteger, ftAutoInc), a date-time (ftDateTime) or a text
// (ftString). A value held for a field always has the alternative of the field's type, or is null.
using TFieldValue = std::variant<std::monostate, qint32, TDateTime, QString>;

// The conversions between a field's value and the types it is read and written as. Integer fields
// read and write as text (decimal); text fields read and write as integers when the text is a
// decimal integer. Any other conversion, and text that is no integer, raise EDataSetError naming
// the field. Null reads as empty text, 0 or 0.0.
namespace FieldValue {

QString ToString(const TFieldValue& value, const TFieldDef& def);
qint32 ToInteger(const TFieldValue& value, const TFieldDef& def);
TDateTime ToDateTime(const TFieldValue& value, const TFieldDef& def);

TFieldValue FromString(const QString& text, const TFieldDef& def);
TFieldValue FromInteger(qint32 number, const TFieldDef& def);
TFieldValue FromDateTime(TDateTime value, const TFieldDef& def);

// A search key (FindKey, Locate): a null QVariant is null; a QDateTime converts for date-time fields.
TFieldValue FromVariant(const QVariant& key, const TFieldDef& def);

} // namespace FieldValue
