#pragma once

#include <stdexcept>

#include <QString>

// Errors of the dataset layer. EDataSetError is raised for a misuse (an unknown field or index, a
// write outside the edit or insert state, a value that does not convert); its two descendants are
// raised by the file operations. Catching EDataSetError catches all three.
class EDataSetError : public std::runtime_error
{
public:
    explicit EDataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString Message() const { return QString::fromStdString(what()); }
};

// The file could not be opened, read or written (missing file, no permission, a full disk). A failed
// save leaves the previous file as it was.
class EDataSetFileError : public EDataSetError
{
public:
    using EDataSetError::EDataSetError;
};

// The file is not a dataset file of a known version, or it is truncated or damaged (its checksum or
// its shape is wrong). Nothing of it was loaded.
class EDataSetCorruptFile : public EDataSetError
{
public:
    using EDataSetError::EDataSetError;
};
