#pragma once

#include <QString>
#include <QStringList>

// A skin file read and checked, or the reason it cannot be used.
struct TSkinFileResult
{
    bool IsOk = false;
    QString StyleSheet;  // the file's text, when IsOk
    QString Error;       // what is wrong, when not IsOk
};

// Reads a skin file: a Qt style sheet in UTF-8 of at most 4 MiB. Fails for a file that cannot be read,
// is empty, too large, not valid UTF-8 or not a well-formed style sheet (CheckStyleSheet).
TSkinFileResult ReadSkinFile(const QString& path);

// Checks the shape of a style sheet: comments and quoted strings closed, braces balanced, every block
// preceded by a selector, and every declaration of the form "property: value". Returns an empty string
// when the sheet is well formed, else a description of the first fault with its line number.
QString CheckStyleSheet(const QString& styleSheet);

// The selectors of every rule of a well-formed style sheet, each trimmed, a selector list split at
// its commas ("QLabel, QLineEdit { }" gives two).
QStringList StyleSheetSelectors(const QString& styleSheet);
