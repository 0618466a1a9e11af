#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "ui/LumetraUiUtils.h"

// The hidden first form: it starts and frees the audio engine, holds what every window shares (the
// texts of the standard dialogs and edit menus), and closing it ends the message loop.
class TLumetraMasterForm : public QWidget, public IMessageHandler
{
    Q_OBJECT
public:
    // Starts the audio engine; raises when it cannot.
    explicit TLumetraMasterForm(QWidget* parent = nullptr);
    // Frees the audio engine.
    ~TLumetraMasterForm() override;

    void HandleMessage(TMessage& message) override;

    // Texts of the standard dialogs and edit menus by name ("EDIT_COPY", "MSG_BTN_OK", ...).
    QString ResourceString(const QString& name) const { return FResourceStrings.value(name); }

protected:
    // Closing the master form ends the message loop.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void LanguageChanged();

    QMap<QString, QString> FResourceStrings;
};
