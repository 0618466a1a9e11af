#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>
#include <QPointer>

#include "catalogue/TLumetraUpdateDBThreadUnit.h"
#include "platform/dataset/TDateTime.h"
#include "ui/LumetraUiUtils.h"

class QLabel;
class QProgressBar;
class QPushButton;
class TSkinCaptionBar;

enum class TUpdateDBFormState
{
    fsUninitialized,
    fsManual,
    fsAuto,
};

// The small modal window through which the catalogue update runs. In the manual state (opened from
// the system menu) the update starts as soon as the window is shown; in the automatic state (the
// catalogue was never updated, or not for a week) the window asks first and the OK button starts it.
// It shows the date of the last update, the current step or the result, the overall progress and a
// note that the program will restart.
//
// After a successful update it starts a new instance of the program with "-reboot" and asks the
// program to end (TerminateRequested): the new instance waits until this one has ended and opens
// the new catalogue. A failed or aborted update changes no file: the window says so, and why, and
// stays open until it is closed. Closing the window while an update runs aborts it; the update's
// events still reach the hidden window until the update ends.
//
// Everything runs on the user-interface thread; the update thread's events arrive there too.
class TLumetraUpdateDBForm : public QDialog, public IMessageHandler
{
    Q_OBJECT
public:
    static constexpr int KFormWidth = 434;
    static constexpr int KManualFormHeight = 133;
    static constexpr int KAutoFormHeight = 153;

    // Starts the new instance of the program; false when it could not be started.
    using TNewInstanceStarter = std::function<bool()>;

    explicit TLumetraUpdateDBForm(QWidget* parent = nullptr);
    // Aborts a running update and waits for its end.
    ~TLumetraUpdateDBForm() override;

    // Whether the catalogue needs the prompt: never updated (no stored date), or a week or more lies
    // between the stored date and now, in either direction.
    static bool IsDBOutdated(bool hasLastUpdate, TDateTime lastUpdate, TDateTime now);

    // At start-up: the automatic state, shown modally at once, when the catalogue is outdated;
    // otherwise the manual state.
    void PromptWhenOutdated();

    void SetDBFormState(TUpdateDBFormState value);
    TUpdateDBFormState DBFormState() const { return FDBFormState; }

    // The system menu's item: the manual state, shown modally (nothing when already visible).
    void ShowManual();

    // True once a successful update has started the new instance: this program is ending.
    bool IsRestarting() const { return FIsRestarting; }

    // Replaces what starts the new instance (by default this program's executable with "-reboot").
    void SetNewInstanceStarter(TNewInstanceStarter starter) { FStartNewInstance = std::move(starter); }

    // The running update, if any (the window keeps only the last one started).
    TLumetraDBUpdateThread* Thread() const { return FThread; }

    void HandleMessage(TMessage& message) override;

    // Closing the window (the cancel button, Escape, the end of a successful update) aborts a
    // running update.
    void reject() override;

    // The update thread's events.
    void ThreadSetStateEvent(TUpdateDBThreadState state);
    void ThreadProgressEvent(std::uint8_t percent);
    void ThreadEndEvent(TUpdateDBThreadWorkResult result, TUpdateDBFailure failure);

    TSkinCaptionBar* CaptionBar = nullptr;
    QLabel* DBAutoUpdateLabel = nullptr;
    QLabel* LastDBUpdateDateTimeLabel = nullptr;
    QLabel* ThreadStateLabel = nullptr;
    QProgressBar* DBUpdateProgressGauge = nullptr;
    QLabel* InfoLabel = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

signals:
    // The update succeeded and the new instance is starting: the program must end now, saving
    // everything as it does when it is closed.
    void TerminateRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void LanguageChanged();
    void OKButtonClick();
    void StartUpdate();
    void ShowStateText(std::function<QString()> text);
    void UpdateInfoLabel();
    void Restart();

    QPointer<TLumetraDBUpdateThread> FThread;
    TUpdateDBFormState FDBFormState = TUpdateDBFormState::fsUninitialized;
    // What ThreadStateLabel shows, read again when the language changes.
    std::function<QString()> FStateText;
    // The note below the gauge: the restart before and during an update, the kept catalogue after a
    // failure or an abort.
    const char* FInfoKey = "RestartInfoLabel_Caption";
    bool FIsRestarting = false;
    TNewInstanceStarter FStartNewInstance;
};
