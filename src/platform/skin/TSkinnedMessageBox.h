#pragma once

#include <functional>

#include <QHash>
#include <QMessageBox>
#include <QPoint>
#include <QSize>
#include <QString>

// The program's own questions and error messages: a QMessageBox styled by the common skin (its
// buttons carry the skin-data name "button", its text "stdlabel"), with no "don't show again" check
// box. The caller gives the captions of the buttons it shows (the master form's texts "MSG_BTN_OK",
// "MSG_BTN_CANCEL", ...); a button without a caption keeps Qt's own. User-interface thread only.
class TSkinnedMessageBox : public QMessageBox
{
    Q_OBJECT
public:
    using TButtonCaptions = QHash<QMessageBox::StandardButton, QString>;
    // Where the box goes (its frame's top-left), from its frame's size; by default it is centred over
    // its owner (or the screen).
    using TPlacement = std::function<QPoint(const QSize& size)>;

    TSkinnedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                       QMessageBox::StandardButtons buttons, const TButtonCaptions& captions,
                       QWidget* owner = nullptr);

    // Places the box through the function when it is shown.
    void SetPlacement(TPlacement placement) { FPlacement = std::move(placement); }

    // Shows a modal box and returns the button pressed (the escape button when it was closed).
    static QMessageBox::StandardButton Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons, const TButtonCaptions& captions,
                                            QWidget* owner = nullptr, TPlacement placement = {});

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPlacement FPlacement;
};
