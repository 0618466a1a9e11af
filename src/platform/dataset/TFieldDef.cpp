/*
 * Builds and checks a dataset's field list: Add appends without any check, Validate enforces the
 * rules that TRecordStore's constructor requires, and IndexOf and AutoIncField search the list in
 * field order.
 */
#include "platform/dataset/TFieldDef.h"

#include "platform/dataset/EDataSetError.h"

void TFieldDefs::Add(const QString& name, TFieldType dataType, int size, bool required)
{
    FItems.push_back({name, dataType, size, required});
}

int TFieldDefs::IndexOf(QStringView name) const
{
    // An exact match wins over a case-insensitive one, so "Name" finds the field "Name" even in an
    // unvalidated list that also holds "NAME"; case is ignored only when nothing matches exactly.
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].Name == name)
            return i;
    for (int i = 0; i < Count(); ++i)
        if (name.compare(FItems[static_cast<std::size_t>(i)].Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TFieldDefs::AutoIncField() const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<std::size_t>(i)].DataType == TFieldType::ftAutoInc)
            return i;
    return -1;
}

void TFieldDefs::Validate() const
{
    // Example: an empty list and a list of 65 fields both fail here. The upper bound also keeps
    // each field's bit inside the 64-bit change mask that TRecordStore::UpdateRecord builds.
    if (FItems.empty() || Count() > KMaxFields)
        throw EDataSetError(
            QStringLiteral("A dataset needs 1 to %1 fields, not %2").arg(KMaxFields).arg(Count()));
    int autoIncFields = 0;
    for (int i = 0; i < Count(); ++i) {
        const TFieldDef& def = FItems[static_cast<std::size_t>(i)];
        if (def.Name.isEmpty() || def.Name.size() > KMaxNameLength)
            throw EDataSetError(QStringLiteral("Field %1 has an empty or too long name").arg(i + 1));
        // Each name is compared with every earlier one, so "id" after "ID" is rejected and the
        // message names the later field.
        for (int j = 0; j < i; ++j)
            if (def.Name.compare(FItems[static_cast<std::size_t>(j)].Name, Qt::CaseInsensitive) == 0)
                throw EDataSetError(QStringLiteral("Field name '%1' is used twice").arg(def.Name));
        switch (def.DataType) {
        case TFieldType::ftString:
        case TFieldType::ftInteger:
        case TFieldType::ftDateTime:
            break;
        case TFieldType::ftAutoInc:
            ++autoIncFields;
            break;
        // Catches any value outside the four enumerators.
        default:
            throw EDataSetError(QStringLiteral("Field '%1' has an unknown type").arg(def.Name));
        }
        if (def.Size < 0)
            throw EDataSetError(QStringLiteral("Field '%1' has a negative size").arg(def.Name));
    }
    if (autoIncFields > 1)
        throw EDataSetError(QStringLiteral("A dataset can have only one auto-increment field"));
}
