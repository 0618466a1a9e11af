#include "platform/skin/TSkinFile.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// 4 MiB, that is 4194304 bytes; compared with the file's size before any byte is read.
constexpr qint64 KMaxSkinFileSize = 4 * 1024 * 1024;

// Error is empty exactly when the sheet is well formed, and Fail clears Selectors on every fault.
struct TParsedStyleSheet
{
    QString Error;
    QStringList Selectors;
};

// Walks a style sheet once: selectors outside blocks, declarations inside them; comments and quoted
// strings are skipped whole wherever they stand.
class TStyleSheetParser
{
public:
    explicit TStyleSheetParser(const QString& text) : FText(text) {}

    // Trace of "QLabel, QLineEdit { color: red }": the text before "{" collects in selector and is
    // split into two selectors, then " color: red " collects in declaration and is checked at "}".
    // The braces and semicolons that end parts are never added to either buffer.
    TParsedStyleSheet Parse()
    {
        TParsedStyleSheet result;
        QString selector;
        QString declaration;
        bool isInBlock = false;
        int parenDepth = 0;
        int bracketDepth = 0;
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos);
            if (c == u'/' && FPos + 1 < FText.size() && FText.at(FPos + 1) == u'*') {
                if (!SkipComment())
                    return Fail(result, QStringLiteral("comment not closed"));
                continue;
            }
            // Quoted strings are copied whole into the current part, so a "{", "}" or ";" inside
            // quotes neither opens, closes nor ends anything.
            QString& part = isInBlock ? declaration : selector;
            if (c == u'"' || c == u'\'') {
                const qsizetype start = FPos;
                if (!SkipString(c))
                    return Fail(result, QStringLiteral("quoted text not closed"));
                part += FText.mid(start, FPos - start);
                continue;
            }
            // Newlines outside comments and strings advance the line count here; SkipComment
            // counts the ones inside comments.
            ++FPos;
            if (c == u'\n')
                ++FLine;
            if (c == u'(')
                ++parenDepth;
            else if (c == u')')
                --parenDepth;
            else if (c == u'[')
                ++bracketDepth;
            else if (c == u']')
                --bracketDepth;
            // A closing bracket without an opening one fails at once; an opening left unclosed in
            // a selector is caught at "{".
            if (parenDepth < 0 || bracketDepth < 0)
                return Fail(result, QStringLiteral("unbalanced brackets"));
            if (c == u'{') {
                if (isInBlock)
                    return Fail(result, QStringLiteral("a block inside a block"));
                if (selector.trimmed().isEmpty())
                    return Fail(result, QStringLiteral("a block without a selector"));
                if (parenDepth != 0 || bracketDepth != 0)
                    return Fail(result, QStringLiteral("unbalanced brackets in a selector"));
                result.Selectors += SplitSelectors(selector);
                selector.clear();
                isInBlock = true;
            } else if (c == u'}') {
                if (!isInBlock)
                    return Fail(result, QStringLiteral("a closing brace without a block"));
                if (!CheckDeclaration(declaration))
                    return Fail(result, QStringLiteral("a declaration that is not \"property: value\""));
                declaration.clear();
                isInBlock = false;
                // The depths restart at each block's end, so brackets left open inside a block do
                // not carry over into the next selector.
                parenDepth = bracketDepth = 0;
            } else if (c == u';' && isInBlock && parenDepth == 0) {
                if (!CheckDeclaration(declaration))
                    return Fail(result, QStringLiteral("a declaration that is not \"property: value\""));
                declaration.clear();
            } else {
                part += c;
            }
        }
        // An empty or comment-only text passes with no selectors; ReadSkinFile rejects empty files
        // before parsing.
        if (isInBlock)
            return Fail(result, QStringLiteral("a block not closed"));
        if (!selector.trimmed().isEmpty())
            return Fail(result, QStringLiteral("a selector without a block"));
        return result;
    }

private:
    TParsedStyleSheet Fail(TParsedStyleSheet& result, const QString& what) const
    {
        result.Error = QStringLiteral("line %1: %2").arg(FLine).arg(what);
        result.Selectors.clear();
        return result;
    }

    bool SkipComment()
    {
        const qsizetype end = FText.indexOf(QStringLiteral("*/"), FPos + 2);
        if (end < 0)
            return false;
        FLine += static_cast<int>(FText.mid(FPos, end - FPos).count(u'\n'));
        FPos = end + 2;
        return true;
    }

    bool SkipString(QChar quote)
    {
        // A backslash skips the next character, so an escaped quote does not end the string, while
        // a raw newline fails it as unclosed. On success FPos stands just past the closing quote.
        for (++FPos; FPos < FText.size(); ++FPos) {
            const QChar c = FText.at(FPos);
            if (c == u'\\') {
                ++FPos;
            } else if (c == u'\n') {
                return false;
            } else if (c == quote) {
                ++FPos;
                return true;
            }
        }
        return false;
    }

    // An empty declaration passes, so "a { }" and a ";" just before "}" are accepted. Only the
    // first colon splits the text, so "image: url(a:b)" passes, while "color:" and ": red" fail.
    // "font size: 1" also fails, because a property name may hold only letters, digits, "-" and
    // "_".
    static bool CheckDeclaration(const QString& declaration)
    {
        const QString text = declaration.trimmed();
        if (text.isEmpty())
            return true;
        const qsizetype colon = text.indexOf(u':');
        if (colon <= 0 || text.mid(colon + 1).trimmed().isEmpty())
            return false;
        for (const QChar c : text.left(colon).trimmed())
            if (!(c.isLetterOrNumber() || c == u'-' || c == u'_'))
                return false;
        return true;
    }

    // Splits only at commas outside brackets, parentheses and quotes, so
    // 'QPushButton[skinData="a,b"], QLabel' gives two selectors. Brackets inside quotes are not
    // counted. simplified() trims each piece and collapses its inner whitespace.
    static QStringList SplitSelectors(const QString& selectorList)
    {
        QStringList selectors;
        QString current;
        int depth = 0;
        QChar quote;
        for (const QChar c : selectorList) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'[' || c == u'(') {
                ++depth;
            } else if (c == u']' || c == u')') {
                --depth;
            } else if (c == u',' && depth == 0) {
                selectors << current.simplified();
                current.clear();
                continue;
            }
            current += c;
        }
        selectors << current.simplified();
        return selectors;
    }

    // A reference to the caller's text, so a parser must not outlive the string; each one here
    // lives for a single Parse call.
    const QString& FText;
    qsizetype FPos = 0;
    int FLine = 1;
};

} // namespace

QString CheckStyleSheet(const QString& styleSheet)
{
    return TStyleSheetParser(styleSheet).Parse().Error;
}

// Parses the text again on its own; an ill-formed sheet gives an empty list.
QStringList StyleSheetSelectors(const QString& styleSheet)
{
    return TStyleSheetParser(styleSheet).Parse().Selectors;
}

TSkinFileResult ReadSkinFile(const QString& path)
{
    TSkinFileResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return result;
    }
    // The size is checked before readAll, so an oversized file is not read.
    if (file.size() > KMaxSkinFileSize) {
        result.Error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(KMaxSkinFileSize);
        return result;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // The decoder flags malformed UTF-8; a NUL character is refused as well, although it is valid
    // UTF-8.
    if (decoder.hasError() || text.contains(QChar(0))) {
        result.Error = QStringLiteral("%1: not UTF-8 text").arg(path);
        return result;
    }
    // A file holding only whitespace counts as empty.
    if (text.trimmed().isEmpty()) {
        result.Error = QStringLiteral("%1: empty").arg(path);
        return result;
    }
    const QString fault = CheckStyleSheet(text);
    if (!fault.isEmpty()) {
        result.Error = QStringLiteral("%1: %2").arg(path, fault);
        return result;
    }
    result.IsOk = true;
    result.StyleSheet = text;
    return result;
}
