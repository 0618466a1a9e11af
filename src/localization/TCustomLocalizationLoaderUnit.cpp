/*
 * Opens a source, hands it to a parser made by the stored factory and returns the language that
 * parser builds.
 */
#include "localization/TCustomLocalizationLoaderUnit.h"

#include <utility>

#include <QIODevice>

TCustomLocalizationLoader::TCustomLocalizationLoader(TFileParserClass fileParserClass)
    : FFileParserClass(std::move(fileParserClass))
{}

std::unique_ptr<TLocalization> TCustomLocalizationLoader::GetLocalization(int index)
{
    const std::unique_ptr<QIODevice> stream = GetLocalizationStream(index);
    // The parser is destroyed before the stream it read.
    const std::unique_ptr<IFileParser> parser = FFileParserClass(*stream);
    return parser->CreateLocalization();
}
