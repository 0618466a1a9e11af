/*
 * Builds the offer window by hand, placing each control at fixed pixel positions in a frameless,
 * always-on-top dialog and tagging it with a skin name for the common skin. Execute runs the
 * window modally and reads the skip box afterwards, while mousePressEvent lets the header strip
 * drag the window through the window system.
 */
#include "ui/windows/TLumetraUpdateOfferFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QWindow>

#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinPictures.h"

namespace {

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// Creates a child of parent with an object name, a skin data name unless it is null, and absolute
// geometry in parent coordinates; the parent owns it.
template <typename TControl>
TControl* AddControl(QWidget* parent, const char* name, const char* skinDataName, const QRect& geometry)
{
    auto* control = new TControl(parent);
    control->setObjectName(QLatin1String(name));
    if (skinDataName)
        SetSkinDataName(control, QLatin1String(skinDataName));
    control->setGeometry(geometry);
    return control;
}

} // namespace

TLumetraUpdateOfferForm::TLumetraUpdateOfferForm(const QString& versionLine, const QString& changesText,
                                                 QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LumetraUpdateOfferForm"));
    setWindowTitle(Text("UpdateOffer_Header_Text"));
    setFixedSize(KFormWidth, KFormHeight);

    // One pixel in from the edges and 40 high, so the header ends at 41, the same strip
    // KHeaderHeight lets the mouse drag.
    auto* header = AddControl<QFrame>(this, "HeaderPanel", "caption_panel", {1, 1, KFormWidth - 2, 40});
    auto* icon = AddControl<QLabel>(header, "IconLabel", nullptr, {10, 4, 32, 32});
    icon->setPixmap(SkinIcon(QStringLiteral("DefaultIcon")).pixmap(32, 32));
    auto* title = AddControl<QLabel>(header, "TitleLabel", "caption_label", {50, 0, 300, 40});
    title->setText(QStringLiteral("Kolvena"));
    CloseButton = AddControl<QPushButton>(header, "CloseButton", nullptr, {370, 10, 19, 19});
    // The close button never takes keyboard focus, so it cannot be reached with Tab or Enter.
    CloseButton->setFocusPolicy(Qt::NoFocus);

    AddControl<QFrame>(this, "ChangesPanel", nullptr, {8, 46, 384, 262});
    HeaderLabel = AddControl<QLabel>(this, "HeaderLabel", "stdlabel", {20, 52, 360, 20});
    HeaderLabel->setAlignment(Qt::AlignCenter);
    HeaderLabel->setText(Text("UpdateOffer_Header_Text"));
    VersionLabel = AddControl<QLabel>(this, "VersionLabel", "stdlabel", {20, 76, 360, 18});
    VersionLabel->setAlignment(Qt::AlignCenter);
    VersionLabel->setText(Text("UpdateOffer_Version_Text") + QStringLiteral("  ") + versionLine);
    ChangesText = AddControl<QTextBrowser>(this, "ChangesText", "richedit", {20, 104, 360, 174});
    ChangesText->setFrameShape(QFrame::NoFrame);
    // Links in the changes are not followed, so clicking one leaves the text in place.
    ChangesText->setOpenLinks(false);
    QString changes = changesText;
    // Works on a copy because changesText is const: Windows line ends become single newlines, and
    // blank space at both ends is dropped.
    ChangesText->setPlainText(changes.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
    SkipCheckBox = AddControl<QCheckBox>(this, "SkipCheckBox", "checkbox", {116, 284, 240, 20});
    SkipCheckBox->setText(Text("UpdateOffer_Skip_Text"));
    DownloadButton = AddControl<QPushButton>(this, "DownloadButton", "button", {36, 322, 220, 28});
    DownloadButton->setText(Text("UpdateOffer_Download_Text"));
    // As the default button, Enter in the window starts the download answer.
    DownloadButton->setDefault(true);
    CancelButton = AddControl<QPushButton>(this, "CancelButton", "button", {266, 322, 100, 28});
    CancelButton->setText(Text("CancelButton_Caption"));

    connect(DownloadButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool TLumetraUpdateOfferForm::Execute(bool& skip)
{
    // Blocks in a nested event loop until accept or reject.
    const int result = exec();
    // Read after exec returns, so the box counts alike for download, cancel, close and Escape.
    skip = SkipCheckBox->isChecked();
    return result == QDialog::Accepted;
}

void TLumetraUpdateOfferForm::mousePressEvent(QMouseEvent* event)
{
    // Only left presses above the header's bottom edge start a move; windowHandle can be null when
    // no native window exists yet.
    if (event->button() == Qt::LeftButton && event->position().y() < KHeaderHeight && windowHandle())
        windowHandle()->startSystemMove();
    // The base handler still runs for every press, including the ones that started a move.
    QDialog::mousePressEvent(event);
}
