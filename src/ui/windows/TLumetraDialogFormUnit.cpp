/*
 * A frameless top-level window with a 1-pixel box border. It holds a skinned caption bar above a
 * client area of fixed size that subclasses fill. The window's size follows from the client size,
 * and it opens centred on the primary screen. SetCaption keeps the window title and the bar's
 * caption the same.
 */
#include "ui/windows/TLumetraDialogFormUnit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/skin/TSkin.h"
#include "ui/windows/TSkinCaptionBarUnit.h"

TLumetraDialogForm::TLumetraDialogForm(const QString& objectName, QSize clientSize, QWidget* parent)
    : QFrame(parent, Qt::Window | Qt::FramelessWindowHint),
      FCaptionBar(new TSkinCaptionBar(this, false)), FClient(new QWidget(this))
{
    setObjectName(objectName);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The caption bar's looks belong to the main skin, wherever the bar stands.
    FCaptionBar->setStyleSheet(TSkin::StyleSheet(TSkinKind::skMain));
    FClient->setFixedSize(clientSize);
    auto* layout = new QVBoxLayout(this);
    // The 1-pixel margins match the frame's line width, so the children sit inside the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(FCaptionBar);
    layout->addWidget(FClient);
    // Adds 2 for the two border lines on each axis plus the bar's height. A client of 342 × 193
    // with a 20-pixel bar gives 344 × 215.
    setFixedSize(clientSize.width() + 2, clientSize.height() + FCaptionBar->height() + 2);
    // Centring is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TLumetraDialogForm::ShowAndActivate()
{
    show();
    raise();
    activateWindow();
}

QString TLumetraDialogForm::Caption() const
{
    return windowTitle();
}

void TLumetraDialogForm::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    // The title feeds the system's window lists; the bar shows the same text inside the frameless
    // window.
    FCaptionBar->SetCaption(caption);
}
