/*
 * Renders the title, artist, album, recording time and comment into an ID3v2.4 tag byte block with
 * TagLib. Each non-empty field becomes one frame added to a temporary tag, the tag owns those
 * frames, and the rendered bytes are copied into a QByteArray.
 */
#include "platform/tags/TID3v2Tag.h"

#include <commentsframe.h>
#include <id3v2tag.h>
#include <textidentificationframe.h>

namespace {

TagLib::String ToTagString(const QString& Text)
{
    // The QString goes through UTF-8 into a TagLib string that is declared UTF-8, so non-Latin
    // text survives.
    return TagLib::String(Text.toStdString(), TagLib::String::UTF8);
}

void AddTextFrame(TagLib::ID3v2::Tag& Tag, const char* Id, const QString& Text)
{
    // An empty field produces no frame at all.
    if (Text.isEmpty())
        return;
    // The four-character frame id becomes the ByteVector, and the frame itself is encoded as
    // UTF-8.
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(Id), TagLib::String::UTF8);
    frame->setText(ToTagString(Text));
    Tag.addFrame(frame); // the tag owns its frames
}

} // namespace

QByteArray TID3v2Tag::ToBytes() const
{
    TagLib::ID3v2::Tag tag;
    AddTextFrame(tag, "TIT2", Title);
    AddTextFrame(tag, "TPE1", Artist);
    AddTextFrame(tag, "TALB", Album);
    if (RecordingTime.isValid())
        AddTextFrame(tag, "TDRC", RecordingTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    if (!Comment.isEmpty()) {
        auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
        // Comment frames carry a three-letter language code alongside the text.
        frame->setLanguage("eng");
        frame->setText(ToTagString(Comment));
        tag.addFrame(frame);
    }
    // The render targets version 4 explicitly, matching the UTF-8 text encoding used above.
    const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);
    // The bytes are copied, so the result outlives the temporary tag.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
