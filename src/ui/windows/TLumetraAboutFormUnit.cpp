/*
 * The About dialog: a read-only text browser showing name, version, web site and notice lines,
 * with a close button. The constructor sends itself a language-changed message, so the texts are
 * built once at creation. Later language changes rebuild them the same way. A clicked link goes
 * through the replaceable OnOpenUrl instead of the browser widget's own navigation.
 */
#include "ui/windows/TLumetraAboutFormUnit.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>

#include "core/LumetraMessages.h"
#include "core/TLumetraServerHostsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/shell/TApplicationVersion.h"
#include "platform/skin/TSkinDataName.h"

namespace {

constexpr QSize KClientSize(342, 193);
// The index in AboutLines whose text LanguageChanged replaces with a link.
constexpr qsizetype KWebSiteLine = 4;
const QColor KLinkColor(0x00, 0x80, 0x00);
const QString KIndent(4, u' ');
const QString KNoticeIndent(23, u' ');
const QString KNotice = QString::fromUtf8("\u00a9 2026 Kolvena");

QString Text(const char* key)
{
    // Looks up the localized text for a fixed key in the current language.
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

} // namespace

TLumetraAboutForm::TLumetraAboutForm(QWidget* parent)
    : TLumetraDialogForm(QStringLiteral("LumetraAboutForm"), KClientSize, parent),
      OnOpenUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      AboutFormRichEdit(new QTextBrowser(Client())), CloseButton(new QPushButton(Client()))
{
    SetSkinDataName(AboutFormRichEdit, QStringLiteral("richedit"));
    AboutFormRichEdit->setGeometry(10, 8, 324, 145);
    // Links answer the mouse; there is no caret and no selection.
    AboutFormRichEdit->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // With open-links off, a click only emits anchorClicked, so OnOpenUrl decides what opens the
    // address.
    AboutFormRichEdit->setOpenLinks(false);
    AboutFormRichEdit->setFocusPolicy(Qt::NoFocus);
    connect(AboutFormRichEdit, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { OnOpenUrl(url); });

    SetSkinDataName(CloseButton, QStringLiteral("button"));
    CloseButton->setGeometry(136, 159, 75, 25);
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // QShortcut works in the window's scope by default, so these keys close the dialog wherever
    // the focus is inside it.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this, &QWidget::close);
    setFocusProxy(CloseButton);

    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    // The initial texts come from the same path as a later language change, so both give identical
    // text.
    HandleMessage(message);
}

void TLumetraAboutForm::HandleMessage(TMessage& message)
{
    if (message.Msg == WM_LANGUAGE_CHANGED)
        LanguageChanged();
}

QString TLumetraAboutForm::WebSiteAddress()
{
    return QStringLiteral("http://%1/").arg(TLumetraServerHosts::WebHost());
}

QStringList TLumetraAboutForm::AboutLines() const
{
    return {
        QString(),
        KIndent + Text("About_FullProgramName_Text"),
        KIndent + Text("About_Version_Text") + u' ' + GetApplicationVersion().ToString(),
        QString(),
        KIndent + WebSiteAddress(),
        QString(),
        KNoticeIndent + KNotice,
    };
}

void TLumetraAboutForm::LanguageChanged()
{
    SetCaption(Text("AboutForm_Caption"));
    CloseButton->setText(Text("CloseButton_Caption"));
    // The old content is cleared first, so a repeated language change does not append a second
    // copy.
    AboutFormRichEdit->clear();
    QTextCursor cursor(AboutFormRichEdit->document());
    const QStringList lines = AboutLines();
    for (qsizetype index = 0; index < lines.size(); ++index) {
        // Every line after the first opens a new block, so 7 lines give 7 paragraphs and the empty
        // strings become blank lines.
        if (index > 0)
            cursor.insertBlock();
        if (index != KWebSiteLine) {
            // A default format is passed on purpose, so the link's colour and underline do not
            // carry over into later lines.
            cursor.insertText(lines[index], QTextCharFormat());
            continue;
        }
        // At the web-site index the stored line is not used; the indent is written plain and the
        // address is written with the link format.
        cursor.insertText(KIndent, QTextCharFormat());
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref(WebSiteAddress());
        link.setForeground(KLinkColor);
        link.setFontUnderline(true);
        cursor.insertText(WebSiteAddress(), link);
    }
}
