/*
 * Builds the station window from a skinned caption bar over a fixed-size client area, with every
 * control at an absolute pixel position inside it. The caller picks the mode with SetFormMode and
 * then calls ShowModal, which keeps the checking callback only for the modal run. OK, or Enter,
 * hands both texts and the edited row to the callback and closes only when it agrees; otherwise
 * the master form shows the callback's reason. Language changes arrive through HandleMessage,
 * which the constructor also calls once to set the first texts.
 */
#include "ui/windows/TLumetraUserStationFormUnit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/LumetraMessages.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinFonts.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/windows/TSkinCaptionBarUnit.h"

namespace {

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// Labels get an 11-pixel Arial skin font, while the window itself uses Tahoma.
QLabel* CreateLabel(QWidget* form, const QRect& geometry)
{
    auto* label = new QLabel(form);
    SetSkinDataName(label, QStringLiteral("stdlabel"));
    label->setFont(SkinPixelFont(QString::fromLatin1(KArialFontFamily), 11));
    label->setGeometry(geometry);
    return label;
}

QLineEdit* CreateEdit(QWidget* form, const QRect& geometry)
{
    auto* edit = new QLineEdit(form);
    SetSkinDataName(edit, QStringLiteral("edit"));
    edit->setGeometry(geometry);
    return edit;
}

QPushButton* CreateButton(QWidget* form, const QRect& geometry)
{
    auto* button = new QPushButton(form);
    SetSkinDataName(button, QStringLiteral("button"));
    // Without auto-default a focused button does not take Enter; keyPressEvent decides what Enter
    // does.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// The controls are made on Client, so Client must stay declared before them in the class, because
// members are initialised in declaration order.
TLumetraUserStationForm::TLumetraUserStationForm(TLumetraMasterForm* masterForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), CaptionBar(new TSkinCaptionBar(this)),
      Client(new QWidget(this)), NewStationTitleLabel(CreateLabel(Client, {8, 8, 140, 14})),
      TitleEdit(CreateEdit(Client, {8, 24, 304, 20})), NewStationStreamURLLabel(CreateLabel(Client, {8, 53, 135, 14})),
      StreamURLEdit(CreateEdit(Client, {8, 69, 304, 20})), OKButton(CreateButton(Client, {194, 96, 56, 24})),
      CancelButton(CreateButton(Client, {256, 96, 56, 24})), FMasterForm(masterForm)
{
    setObjectName(QStringLiteral("LumetraUserStationForm"));
    setFont(SkinPixelFont(QString::fromLatin1(KTahomaFontFamily), 11));
    CaptionBar->HideButtons();
    Client->setFixedSize(KClientSize);
    // Caption and client are stacked without margins or gaps, and SetFixedSize keeps the window
    // exactly as big as both together.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CaptionBar);
    layout->addWidget(Client);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The labels are as wide as their texts need; a longer translation is not cut off.
    for (QLabel* label : {NewStationTitleLabel, NewStationStreamURLLabel})
        label->setMinimumWidth(label->width());
    // The OK caption is the same in every language.
    OKButton->setText(QStringLiteral(u"ОК"));
    // The OK button never takes focus, so the keyboard stays in the two edits.
    OKButton->setFocusPolicy(Qt::NoFocus);
    connect(OKButton, &QPushButton::clicked, this, &TLumetraUserStationForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TLumetraUserStationForm::CancelButtonClick);
    // The first texts are set through the same handler as every later language change.
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    HandleMessage(message);
}

void TLumetraUserStationForm::SetFormMode(TUserStationFormMode mode)
{
    FFormMode = mode;
    TitleEdit->setFocus();
    // Editing keeps the fields and the row the caller filled in; only adding clears them.
    if (mode == fmAdding) {
        FEditingStationIndex = -1;
        TitleEdit->clear();
        StreamURLEdit->clear();
    }
    SetCaption();
}

void TLumetraUserStationForm::SetCaption()
{
    setWindowTitle(Text(FFormMode == fmAdding ? "UserStationForm_Adding_Caption" : "UserStationForm_Editing_Caption"));
    CaptionBar->SetCaption(windowTitle());
}

int TLumetraUserStationForm::ShowModal(TCheckUserStationCallback callback)
{
    Callback = std::move(callback);
    // Adjusted first so the size used for centring includes the caption bar.
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect placed(QPoint(), size());
        // Centred on the primary screen's available area; without a primary screen the window
        // keeps its last position.
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }
    TitleEdit->setFocus();
    const int result = exec();
    // Cleared after the run, so an OK outside ShowModal accepts without a check.
    Callback = nullptr;
    return result;
}

QPoint TLumetraUserStationForm::ErrorDialogSetShowPos(const QSize& boxSize) const
{
    const QRect frame = frameGeometry();
    // Integer halves: a frame at x 100 and 330 wide with a 200-wide box gives x 100 + 165 - 100 =
    // 165, and y is the frame's top plus 35.
    return {frame.x() + frame.width() / 2 - boxSize.width() / 2, frame.y() + 35};
}

void TLumetraUserStationForm::OKButtonClick()
{
    if (!Callback) {
        accept();
        return;
    }
    QString message;
    // The callback's verdict alone decides; a refusal leaves the reason in message.
    if (Callback(TitleEdit->text(), StreamURLEdit->text(), FEditingStationIndex, message)) {
        accept();
        return;
    }
    // The window stays open with the texts as typed, and the position callback places the box over
    // this window.
    FMasterForm->MessageDialog(QMessageBox::Critical, FMasterForm->ResourceString(QStringLiteral("MSG_CAP_ERROR")),
                               message, QMessageBox::Ok, this,
                               [this](const QSize& boxSize) { return ErrorDialogSetShowPos(boxSize); });
}

void TLumetraUserStationForm::CancelButtonClick()
{
    reject();
}

void TLumetraUserStationForm::keyPressEvent(QKeyEvent* event)
{
    // Escape and Enter are taken before QDialog sees them, so Enter always goes through the check
    // instead of a default button.
    switch (event->key()) {
    case Qt::Key_Escape:
        CancelButtonClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OKButtonClick();
        break;
    default:
        QDialog::keyPressEvent(event);
        break;
    }
}

void TLumetraUserStationForm::HandleMessage(TMessage& message)
{
    if (message.Msg != WM_LANGUAGE_CHANGED)
        return;
    CancelButton->setText(Text("CancelButton_Caption"));
    NewStationTitleLabel->setText(Text("NewStationTitleLabel_Caption"));
    NewStationStreamURLLabel->setText(Text("NewStationStreamURLLabel_Caption"));
    for (QLabel* label : {NewStationTitleLabel, NewStationStreamURLLabel})
        label->resize(std::max(label->minimumWidth(), label->sizeHint().width()), label->height());
    SetCaption();
}
