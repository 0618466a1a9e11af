#pragma once

#include <QString>
#include <QStringList>

#include "platform/skin/TSkinDataNames.h"

class QApplication;
class QWidget;

// What loading the skins found: which skins came from skin files and every problem with a skin file
// that was present but could not be used (its skin then stays the built-in one).
struct TSkinLoadReport
{
    bool IsMainSkinFromFile = false;
    bool IsCommonSkinFromFile = false;
    QStringList Problems;  // one line per damaged file: its path and what is wrong with it
};

// The program's look: two skins, each a Qt style sheet whose rules select the controls by their
// skin-data name (platform/skin/TSkinDataName.h), over Qt's Fusion style and a dark palette.
//   - the main skin styles the main window and everything in it (ApplyMainSkin);
//   - the common skin is the application's style sheet: every other window, the dialogs, menus,
//     tool tips and the skinned message box.
// Both are built in; a skin file ("1.skn" for the main skin, "2.skn" for the common one: a UTF-8 Qt
// style sheet) in the skin folder replaces its built-in skin when present. A file that cannot be read,
// is not UTF-8 text or is not a well-formed style sheet is reported and the built-in skin is used.
// Class-level state, user-interface thread only.
class TSkin
{
public:
    TSkin() = delete;

    // Sets up the look once, before the first window is created: the font substitutes
    // (platform/skin/TSkinFonts.h), the Fusion style, the dark palette, the skins (built-in, or the
    // skin files of skinFolder when present; an empty folder means built-in only) and the common skin
    // as the application's style sheet. The application icon is set to "DefaultIcon".
    static TSkinLoadReport Initialize(QApplication& application, const QString& skinFolder);

    // Loads the skins again from the folder (built-in when a file is absent or damaged) and re-applies
    // the common skin to the application. Windows given ApplyMainSkin earlier keep the old main skin
    // until they are given it again.
    static TSkinLoadReport Load(const QString& skinFolder);

    // Gives the window (the main window) the main skin as its style sheet.
    static void ApplyMainSkin(QWidget* window);

    // The style sheet in use for the skin.
    static QString StyleSheet(TSkinKind kind);

    // The built-in style sheet of the skin.
    static QString BuiltInStyleSheet(TSkinKind kind);

    // The skin file names in a skin folder: "1.skn" (main) and "2.skn" (common).
    static QString SkinFileName(TSkinKind kind);

    // The folder the program looks for skin files in: "../../Resources/" from the current folder.
    static QString DefaultSkinFolder();
};
