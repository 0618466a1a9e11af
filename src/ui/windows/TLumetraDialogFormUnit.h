#pragma once

#include <QFrame>
#include <QSize>

#include "ui/LumetraUiUtils.h"

class TSkinCaptionBar;

// A window of the program other than the main one (the about and settings windows), styled by the
// common skin: no frame of the window manager, a one-pixel border, a bar with the caption alone on
// top (the caption is the window's title too) and a client area of a fixed size below it. The window
// starts centred on the screen; closing it only hides it. User-interface thread only.
class TLumetraDialogForm : public QFrame, public IMessageHandler
{
    Q_OBJECT
public:
    // Set by the main window when it hid this window along with itself; the main window shows the
    // window again and clears the flag when it is shown itself.
    bool ShowWithMainForm = false;

    // Shows the window, or brings it to the front when it is shown already.
    void ShowAndActivate();

    // The area the window's controls are placed in, of the client size given at construction.
    QWidget* Client() const { return FClient; }
    QString Caption() const;

protected:
    TLumetraDialogForm(const QString& objectName, QSize clientSize, QWidget* parent);

    // Sets the caption bar's text and the window's title.
    void SetCaption(const QString& caption);

private:
    TSkinCaptionBar* FCaptionBar;
    QWidget* FClient;
};
