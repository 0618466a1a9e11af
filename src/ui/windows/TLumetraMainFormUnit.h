#pragma once

#include <memory>

#include <QWidget>

#include "platform/messages/TMessageWindow.h"
#include "ui/LumetraUiUtils.h"

class QLabel;

// The player's main window. It receives playback events and the hand-over of a second start through
// its message handle; closing it closes the master form, which ends the message loop.
class TLumetraMainForm : public QWidget, public IMessageHandler
{
    Q_OBJECT
public:
    explicit TLumetraMainForm(QWidget* masterForm, QWidget* parent = nullptr);
    ~TLumetraMainForm() override;

    // The handle other threads and the single-instance hand-over send messages to.
    HWND MessageHandle() const { return FMessageWindow->Handle(); }

    void HandleMessage(TMessage& message) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowMainForm();
    void LanguageChanged();

    QWidget* FMasterForm;
    QLabel* FProgramNameLabel;
    std::unique_ptr<TMessageWindow> FMessageWindow;
};
