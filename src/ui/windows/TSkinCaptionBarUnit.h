#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The caption bar of a window that draws its own caption (the main window has no frame of the window
// manager): the system-menu button with the program's icon, the caption, and the skin's caption
// buttons "minimizetotray_stdbutton" and "close_stdbutton". Dragging the bar moves the window through
// the window system; the skin-data name of the bar is "caption_panel". A window without border icons
// gives it no buttons: the bar then shows only the caption. User-interface thread only.
class TSkinCaptionBar : public QFrame
{
    Q_OBJECT
public:
    explicit TSkinCaptionBar(QWidget* window, bool hasButtons = true);

    void SetCaption(const QString& caption);
    QString Caption() const;
    // A dialog's caption is the caption alone: no system-menu button and no caption buttons.
    void HideButtons();

    // The button that opens the system menu; the menu opens below it.
    QPushButton* SystemMenuButton() const { return FSystemMenuButton; }

signals:
    // The system-menu button was pressed.
    void SkinMenuOpen();
    // A caption button was released under the left mouse button; objectName is its skin-data name.
    void SkinMouseUp(const QString& objectName);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPushButton* AddCaptionButton(const QString& skinDataName);

    QPushButton* FSystemMenuButton;
    QLabel* FCaptionLabel;
};
