#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "ui/LumetraUiUtils.h"

// The hidden first form: it holds what every window shares (the texts of the standard dialogs and
// edit menus) and closing it ends the message loop.
class TLumetraMasterForm : public QWidget, public IMessageHandler
{
    Q_OBJECT
public:
    explicit TLumetraMasterForm(QWidget* parent = nullptr);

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
