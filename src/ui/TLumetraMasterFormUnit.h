#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include "platform/skin/TSkinnedMessageBox.h"
#include "ui/LumetraUiUtils.h"

// The hidden first form: it starts and frees the audio engine, loads the skins (the built-in ones, or
// the skin files of the skin folder when present), holds what every window shares (the texts of the
// standard dialogs and edit menus, the skinned message box), and closing it ends the message loop.
class TLumetraMasterForm : public QWidget, public IMessageHandler
{
    Q_OBJECT
public:
    // Starts the audio engine (raises when it cannot) and loads the skins.
    explicit TLumetraMasterForm(QWidget* parent = nullptr);
    // Stops the playback and frees the audio engine.
    ~TLumetraMasterForm() override;

    void HandleMessage(TMessage& message) override;

    // Texts of the standard dialogs and edit menus by name ("EDIT_COPY", "MSG_BTN_OK", ...).
    QString ResourceString(const QString& name) const { return FResourceStrings.value(name); }

    // The program's own questions and error messages: a modal skinned message box whose buttons carry
    // the texts above, placed by the placement when one is given (centred over its owner otherwise).
    // Returns the button pressed.
    QMessageBox::StandardButton MessageDialog(QMessageBox::Icon icon, const QString& caption,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QWidget* owner,
                                              TSkinnedMessageBox::TPlacement placement = {}) const;
    // The same box with an OK button, shown without waiting for it; it frees itself when closed.
    void ShowMessageDialog(QMessageBox::Icon icon, const QString& caption, const QString& text,
                           QWidget* owner) const;

protected:
    // Closing the master form ends the message loop.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void LanguageChanged();

    QMap<QString, QString> FResourceStrings;
};
