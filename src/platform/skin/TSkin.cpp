/*
 * Sets up and holds the application's look. Initialize installs the font substitutes, the Fusion
 * style, the dark palette, the font and the icon, then calls Load. Load takes each skin from its
 * file in the skin folder when that file is present and well formed, and otherwise from the
 * built-in Qt resource. It stores both sheets in file-level strings and makes the common one the
 * application's style sheet. ApplyMainSkin and StyleSheet later read the stored text, so a main
 * window styled before a later Load keeps the sheet it was given.
 */
#include "platform/skin/TSkin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include "platform/skin/TSkinFile.h"
#include "platform/skin/TSkinFonts.h"
#include "platform/skin/TSkinPictures.h"

namespace {

// Loaded by Load; written and read on the user-interface thread only.
QString MainStyleSheet;
QString CommonStyleSheet;

// Empty when the resource cannot be opened; the bytes are decoded as UTF-8.
QString ReadResourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QPalette DarkPalette()
{
    const QColor window(24, 30, 32);
    const QColor base(14, 20, 22);
    const QColor text(212, 212, 212);
    const QColor dim(109, 109, 109);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(30, 38, 41));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, dim);
    palette.setColor(QPalette::Button, QColor(39, 49, 52));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(240, 104, 104));
    palette.setColor(QPalette::Highlight, QColor(36, 110, 104));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(14, 44, 45));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(112, 146, 147));
    palette.setColor(QPalette::Light, QColor(60, 74, 78));
    palette.setColor(QPalette::Midlight, QColor(48, 60, 64));
    palette.setColor(QPalette::Mid, QColor(34, 43, 46));
    palette.setColor(QPalette::Dark, QColor(12, 20, 23));
    palette.setColor(QPalette::Shadow, QColor(4, 8, 9));
    // setColor without a group sets every colour group, so this loop overrides only the disabled
    // text colours, giving them the dim grey.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dim);
    return palette;
}

// isFromFile is reset first, so the caller's flag is false on every fallback. A missing file falls
// back silently; a file that exists but fails ReadSkinFile adds its error to problems.
QString LoadSkin(TSkinKind kind, const QString& folder, bool& isFromFile, QStringList& problems)
{
    isFromFile = false;
    if (!folder.isEmpty()) {
        const QString path = QDir(folder).filePath(TSkin::SkinFileName(kind));
        if (QFile::exists(path)) {
            const TSkinFileResult file = ReadSkinFile(path);
            if (file.IsOk) {
                isFromFile = true;
                return file.StyleSheet;
            }
            problems << file.Error;
        }
    }
    return TSkin::BuiltInStyleSheet(kind);
}

} // namespace

TSkinLoadReport TSkin::Initialize(QApplication& application, const QString& skinFolder)
{
    InstallFontSubstitutes();
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(DarkPalette());
    application.setFont(SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 8));
    application.setWindowIcon(SkinIcon(QStringLiteral("DefaultIcon")));
    return Load(skinFolder);
}

TSkinLoadReport TSkin::Load(const QString& skinFolder)
{
    TSkinLoadReport report;
    MainStyleSheet = LoadSkin(TSkinKind::skMain, skinFolder, report.IsMainSkinFromFile, report.Problems);
    CommonStyleSheet = LoadSkin(TSkinKind::skCommon, skinFolder, report.IsCommonSkinFromFile, report.Problems);
    // Each problem is also logged, one warning per damaged file.
    for (const QString& problem : std::as_const(report.Problems))
        qWarning("Skin file not used, the built-in skin is: %s", qUtf8Printable(problem));
    // Without a QApplication the sheets are only stored, for ApplyMainSkin and StyleSheet to hand
    // out later.
    if (qApp)
        qApp->setStyleSheet(CommonStyleSheet);
    return report;
}

void TSkin::ApplyMainSkin(QWidget* window)
{
    // Goes through StyleSheet, so the window gets the built-in sheet even when Load has not run
    // yet.
    window->setStyleSheet(StyleSheet(TSkinKind::skMain));
}

QString TSkin::StyleSheet(TSkinKind kind)
{
    const QString& loaded = kind == TSkinKind::skMain ? MainStyleSheet : CommonStyleSheet;
    // An empty stored sheet, before Load or from an unreadable resource, makes every call read the
    // built-in resource again.
    return loaded.isEmpty() ? BuiltInStyleSheet(kind) : loaded;
}

QString TSkin::BuiltInStyleSheet(TSkinKind kind)
{
    // Read from the compiled-in Qt resources on every call; nothing is cached.
    return ReadResourceText(kind == TSkinKind::skMain ? QStringLiteral(":/skin/styles/main.qss")
                                                      : QStringLiteral(":/skin/styles/common.qss"));
}

QString TSkin::SkinFileName(TSkinKind kind)
{
    return kind == TSkinKind::skMain ? QStringLiteral("1.skn") : QStringLiteral("2.skn");
}

QString TSkin::DefaultSkinFolder()
{
    // Relative to the current working folder, not to the executable, so the result depends on
    // where the program was started.
    return QDir::current().filePath(QStringLiteral("../../Resources/"));
}
