/*
 * Creates and checks the files of the interrupted-save test. CreateSaveLoopFile writes every
 * record with Version 0 and a text naming its position. SaveNextVersion raises only the first
 * record's Version by one and saves the whole dataset again. LoadSaveLoopVersion reloads a file,
 * checks the record count and every text, and returns the first record's Version, so a damaged or
 * mixed file raises instead.
 */
#include "SaveLoopVersions.h"

#include "platform/dataset/EDataSetError.h"
#include "platform/dataset/TDataSet.h"

namespace {

QString RecordText(int position)
{
    return QStringLiteral("record %1, padded to a typical station title length").arg(position);
}

} // namespace

void CreateSaveLoopFile(const QString& fileName)
{
    TDataSet dataSet;
    dataSet.FieldDefs().Add(QStringLiteral("AID"), TFieldType::ftAutoInc);
    dataSet.FieldDefs().Add(QStringLiteral("Version"), TFieldType::ftInteger);
    dataSet.FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftString);
    dataSet.CreateDataSet();
    for (int i = 0; i < KSaveLoopRecords; ++i) {
        dataSet.Append();
        dataSet.FieldByName(u"Version").SetAsInteger(0);
        dataSet.FieldByName(u"Text").SetAsString(RecordText(i));
        dataSet.Post();
    }
    dataSet.SaveToFile(fileName);
}

void SaveNextVersion(TDataSet& dataSet, const QString& fileName)
{
    // Edit needs a current record. First selects record 0, whose Version stands for the whole
    // file.
    dataSet.First();
    dataSet.Edit();
    TField& version = dataSet.FieldByName(u"Version");
    version.SetAsInteger(version.AsInteger() + 1);
    dataSet.Post();
    dataSet.SaveToFile(fileName);
}

int LoadSaveLoopVersion(const QString& fileName)
{
    TDataSet dataSet;
    dataSet.LoadFromFile(fileName);
    // A load that lost or gained records is refused before any text is read.
    if (dataSet.RecordCount() != KSaveLoopRecords)
        throw EDataSetError(QStringLiteral("%1 records").arg(dataSet.RecordCount()));
    const int version = dataSet.FieldByName(u"Version").AsInteger();
    // Next advances in step with i, so record i must hold RecordText(i); any mismatch raises,
    // naming the position.
    for (int i = 0; i < KSaveLoopRecords; ++i, dataSet.Next())
        if (dataSet.FieldByName(u"Text").AsString() != RecordText(i))
            throw EDataSetError(QStringLiteral("record %1 is damaged").arg(i));
    return version;
}
