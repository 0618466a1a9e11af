#pragma once

#include <QString>

class TDataSet;

// The files of the interrupted-save test: KSaveLoopRecords records, each with a text naming its
// position; the first record's Version field holds the file's version. Any mix of two versions
// would break the checksum or the texts.
constexpr int KSaveLoopRecords = 20000;

void CreateSaveLoopFile(const QString& fileName);                 // version 0
void SaveNextVersion(TDataSet& dataSet, const QString& fileName); // returns after the save

// Loads the file and returns its version; raises when it does not load or is not whole.
int LoadSaveLoopVersion(const QString& fileName);
