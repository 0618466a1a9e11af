#pragma once

#include <memory>

#include <QString>

#include "localization/TCustomFileParserUnit.h"

class QIODevice;

// A set of language sources, addressed by index.
class ILocalizationLoader
{
public:
    virtual ~ILocalizationLoader() = default;

    virtual int Count() const = 0;
    // The source at index as a person would name it (a file's path), for reports.
    virtual QString SourceName(int index) const = 0;
    // A new language read from the source at index. Throws when the source cannot be opened or is
    // not a valid language.
    virtual std::unique_ptr<TLocalization> GetLocalization(int index) = 0;
};

// Reads each source through a parser of the given class.
class TCustomLocalizationLoader : public ILocalizationLoader
{
public:
    std::unique_ptr<TLocalization> GetLocalization(int index) override;

protected:
    explicit TCustomLocalizationLoader(TFileParserClass fileParserClass);

    // A new stream on the source at index, open for reading; throws ELocalizationError when the
    // source cannot be opened.
    virtual std::unique_ptr<QIODevice> GetLocalizationStream(int index) = 0;

private:
    TFileParserClass FFileParserClass;
};
