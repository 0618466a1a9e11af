/*
 * Converts between a field's stored value and the text, integer and date-time forms it is read and
 * written as, checking each conversion against the field's definition. The To functions read a
 * stored value, the From functions build a value to store, and FromVariant turns a search key into
 * a value the column can compare with. Every failure goes through ThrowConversion or ParseInteger
 * and raises EDataSetError naming the field.
 */
#include "platform/dataset/TFieldValue.h"

#include <QDateTime>

#include "platform/dataset/EDataSetError.h"

namespace {

bool IsIntegerField(const TFieldDef& def)
{
    return def.DataType == TFieldType::ftInteger || def.DataType == TFieldType::ftAutoInc;
}

// Being noreturn, it lets the converters end after their last case without a return.
[[noreturn]] void ThrowConversion(const TFieldDef& def, const QString& what)
{
    throw EDataSetError(QStringLiteral("Field '%1' cannot be used as %2").arg(def.Name, what));
}

qint32 ParseInteger(const QString& text, const TFieldDef& def)
{
    bool ok = false;
    // Base 10 only: empty text or a number outside qint32, such as "3000000000", fails.
    const qint32 number = text.toInt(&ok, 10);
    if (!ok)
        throw EDataSetError(QStringLiteral("'%1' is not an integer value of field '%2'").arg(text, def.Name));
    return number;
}

} // namespace

namespace FieldValue {

QString ToString(const TFieldValue& value, const TFieldDef& def)
{
    if (const auto* text = std::get_if<QString>(&value))
        return *text;
    if (const auto* number = std::get_if<qint32>(&value))
        return QString::number(*number);
    // A null date-time field does not read as text or as an integer; it falls through to the error
    // like any date-time value.
    if (std::holds_alternative<std::monostate>(value) && def.DataType != TFieldType::ftDateTime)
        return {};
    ThrowConversion(def, QStringLiteral("text"));
}

qint32 ToInteger(const TFieldValue& value, const TFieldDef& def)
{
    if (const auto* number = std::get_if<qint32>(&value))
        return *number;
    if (const auto* text = std::get_if<QString>(&value))
        return ParseInteger(*text, def);
    if (std::holds_alternative<std::monostate>(value) && def.DataType != TFieldType::ftDateTime)
        return 0;
    ThrowConversion(def, QStringLiteral("an integer"));
}

TDateTime ToDateTime(const TFieldValue& value, const TFieldDef& def)
{
    if (def.DataType != TFieldType::ftDateTime)
        ThrowConversion(def, QStringLiteral("a date-time"));
    const auto* dateTime = std::get_if<TDateTime>(&value);
    // A null date-time reads as 0.0.
    return dateTime ? *dateTime : 0.0;
}

TFieldValue FromString(const QString& text, const TFieldDef& def)
{
    if (def.DataType == TFieldType::ftString)
        return text;
    // Text for an integer field must parse, e.g. "42" stores 42; the size limit of text fields is
    // not checked here.
    if (IsIntegerField(def))
        return ParseInteger(text, def);
    ThrowConversion(def, QStringLiteral("text"));
}

TFieldValue FromInteger(qint32 number, const TFieldDef& def)
{
    if (IsIntegerField(def))
        return number;
    if (def.DataType == TFieldType::ftString)
        return QString::number(number);
    ThrowConversion(def, QStringLiteral("an integer"));
}

TFieldValue FromDateTime(TDateTime value, const TFieldDef& def)
{
    if (def.DataType != TFieldType::ftDateTime)
        ThrowConversion(def, QStringLiteral("a date-time"));
    return value;
}

TFieldValue FromVariant(const QVariant& key, const TFieldDef& def)
{
    if (key.isNull())
        return {};
    // For a date-time field a QDateTime key is converted, and any other key must convert to a
    // double, taken as the TDateTime value itself.
    if (def.DataType == TFieldType::ftDateTime) {
        if (key.metaType() == QMetaType::fromType<QDateTime>())
            return QDateTimeToDateTime(key.toDateTime());
        bool ok = false;
        const double value = key.toDouble(&ok);
        if (!ok)
            ThrowConversion(def, QStringLiteral("the key '%1'").arg(key.toString()));
        return value;
    }
    // A QString key on an integer field goes through FromString, so it parses in base 10 with
    // ParseInteger's message; other key types use QVariant's own integer conversion.
    if (IsIntegerField(def) && key.metaType() != QMetaType::fromType<QString>()) {
        bool ok = false;
        const qint32 value = key.toInt(&ok);
        if (!ok)
            ThrowConversion(def, QStringLiteral("the key '%1'").arg(key.toString()));
        return value;
    }
    // Text fields take any non-null key as its text, e.g. the integer 5 becomes "5".
    return FromString(key.toString(), def);
}

} // namespace FieldValue
