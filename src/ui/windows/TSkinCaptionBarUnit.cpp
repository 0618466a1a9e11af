/*
 * Builds a fixed-height caption bar from a system-menu button, a stretching caption label and,
 * when asked, two skin caption buttons, each tagged with its skin-data name. The menu button
 * reports on press, each caption button reports its skin-data name on click, and a left press
 * elsewhere on the bar starts a window-system move.
 */
#include "ui/windows/TSkinCaptionBarUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>

#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinPictures.h"

namespace {

constexpr int KCaptionHeight = 22;

} // namespace

TSkinCaptionBar::TSkinCaptionBar(QWidget* window, bool hasButtons)
    : QFrame(window), FSystemMenuButton(new QPushButton(this)), FCaptionLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("caption_panel"));
    SetSkinDataName(this, QStringLiteral("caption_panel"));
    setFixedHeight(KCaptionHeight);

    FSystemMenuButton->setObjectName(QStringLiteral("sysmenu_stdbutton"));
    SetSkinDataName(FSystemMenuButton, QStringLiteral("sysmenu_stdbutton"));
    FSystemMenuButton->setIcon(SkinIcon(QStringLiteral("DefaultIcon")));
    FSystemMenuButton->setIconSize(QSize(16, 16));
    FSystemMenuButton->setFocusPolicy(Qt::NoFocus);
    // The signal is pressed, not clicked, so the menu opens as soon as the button goes down.
    connect(FSystemMenuButton, &QPushButton::pressed, this, &TSkinCaptionBar::SkinMenuOpen);

    SetSkinDataName(FCaptionLabel, QStringLiteral("caption_label"));
    // Presses on the caption text fall through to the bar, so dragging there moves the window.
    FCaptionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 0, 3, 0);
    layout->setSpacing(4);
    layout->addWidget(FSystemMenuButton);
    layout->addWidget(FCaptionLabel, 1);
    // Without buttons, the menu button is hidden and no caption buttons are created.
    if (!hasButtons) {
        FSystemMenuButton->hide();
        return;
    }
    layout->addWidget(AddCaptionButton(QStringLiteral("minimizetotray_stdbutton")));
    layout->addWidget(AddCaptionButton(QStringLiteral("close_stdbutton")));
}

QPushButton* TSkinCaptionBar::AddCaptionButton(const QString& skinDataName)
{
    auto* button = new QPushButton(this);
    button->setObjectName(skinDataName);
    SetSkinDataName(button, skinDataName);
    button->setFocusPolicy(Qt::NoFocus);
    // A click is a left press and a left release over the button.
    connect(button, &QPushButton::clicked, this, [this, skinDataName] { emit SkinMouseUp(skinDataName); });
    return button;
}

void TSkinCaptionBar::SetCaption(const QString& caption)
{
    FCaptionLabel->setText(caption);
}

QString TSkinCaptionBar::Caption() const
{
    return FCaptionLabel->text();
}

void TSkinCaptionBar::HideButtons()
{
    // findChildren includes the system-menu button, so it is hidden too.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->hide();
}

void TSkinCaptionBar::mousePressEvent(QMouseEvent* event)
{
    // A window that has no native handle yet is not moved.
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
    QFrame::mousePressEvent(event);
}

void TSkinCaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The window's width is fixed: a double click on the caption does not maximise it.
    event->accept();
}
