#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>
#include <QStringList>

#include "localization/TCustomLocalizationManagerUnit.h"

class QIODevice;

// Reads one language source. Every operation throws ELocalizationError when the source lacks what
// it asks for or is malformed.
class IFileParser
{
public:
    virtual ~IFileParser() = default;

    virtual std::uint32_t GetLCID() const = 0;
    virtual QString GetDisplayedName() const = 0;
    virtual TLocalizationStringArray GetStrings() const = 0;
    virtual std::unique_ptr<TLocalization> CreateLocalization() const = 0;
};

// Builds a parser on a stream; the parser has read the stream completely when it returns.
using TFileParserClass = std::function<std::unique_ptr<IFileParser>(QIODevice& stream)>;

template <class TParser> TFileParserClass FileParserClassOf()
{
    return
        [](QIODevice& stream) -> std::unique_ptr<IFileParser> { return std::make_unique<TParser>(stream); };
}

// A parser over the lines of a text file. The file is read whole: a byte-order mark selects UTF-8,
// UTF-16 LE or UTF-16 BE, and a file without one is read as UTF-8. Lines end with CR LF, LF or CR.
class TCustomFileParser : public IFileParser
{
public:
    explicit TCustomFileParser(QIODevice& stream);

    // Builds a TLocalization from the displayed name, the strings and the locale identifier, asked
    // for in this order.
    std::unique_ptr<TLocalization> CreateLocalization() const override;

    const QStringList& FileStrings() const { return FFileStrings; }

private:
    QStringList FFileStrings;
};
