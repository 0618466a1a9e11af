#pragma once

#include <memory>

#include <QString>

#include "platform/dataset/TRecordStore.h"

// The dataset file, all numbers little-endian:
//   magic "KVDS\r\n\x1a\n", format version (u32, 1),
//   field count (u32), per field: type (u8), flags (u8, bit 0 required), name length (u16),
//     size (i32), name (UTF-16),
//   next auto-increment value (i32), record count (u32),
//   per field, for all records in natural order: a null bitmap (bit i of byte i/8), then the
//     values: i32 (integers), IEEE-754 f64 (date-times), or u32 lengths followed by all texts
//     as UTF-16 (texts),
//   CRC-32 (u32) of everything before it.
// Indexes are not stored; a loaded dataset has none.

// Raises EDataSetFileError when the file cannot be read and EDataSetCorruptFile when it is not a
// complete, undamaged dataset file of this version. Every length is checked against the bytes that
// remain before anything is allocated for it.
std::shared_ptr<TRecordStore> ReadDataSetFile(const QString& fileName);

// Writes through a temporary file that replaces the target only once complete (QSaveFile); raises
// EDataSetFileError when that fails, leaving the target as it was.
void WriteDataSetFile(const TRecordStore& store, const QString& fileName);
