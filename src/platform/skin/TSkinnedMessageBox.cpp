/*
 * Builds a QMessageBox whose buttons and text label carry skin-data names and whose buttons take
 * the caller's captions, and can move the box when it is shown. Show wraps construction, placement
 * and a modal exec in one call.
 */
#include "platform/skin/TSkinnedMessageBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QShowEvent>

#include "platform/skin/TSkinDataName.h"

TSkinnedMessageBox::TSkinnedMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                       QMessageBox::StandardButtons buttons, const TButtonCaptions& captions,
                                       QWidget* owner)
    : QMessageBox(icon, caption, text, buttons, owner)
{
    // Plain text keeps the message from being read as rich text.
    setTextFormat(Qt::PlainText);
    for (QAbstractButton* button : this->buttons()) {
        // A button with no entry in the captions, or an empty one, keeps Qt's own text.
        const QString buttonCaption = captions.value(standardButton(button));
        if (!buttonCaption.isEmpty())
            button->setText(buttonCaption);
        SetSkinDataName(button, QStringLiteral("button"));
    }
    // The label is found by Qt's internal object name; when it is not found the text simply keeps
    // the default look.
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        SetSkinDataName(label, QStringLiteral("stdlabel"));
}

void TSkinnedMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    // The move comes after the base show so that the frame geometry, and so the size passed to the
    // placement, is the real one; without a placement Qt's centring stands.
    if (FPlacement)
        move(FPlacement(frameGeometry().size()));
}

QMessageBox::StandardButton TSkinnedMessageBox::Show(QMessageBox::Icon icon, const QString& caption,
                                                     const QString& text, QMessageBox::StandardButtons buttons,
                                                     const TButtonCaptions& captions, QWidget* owner,
                                                     TPlacement placement)
{
    TSkinnedMessageBox box(icon, caption, text, buttons, captions, owner);
    box.SetPlacement(std::move(placement));
    // exec returns the pressed button's value as an int, which is cast back to the standard button
    // type.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
