/*
 * Runs the station catalogue update in a frameless modal dialog and restarts the program when the
 * update succeeds. The dialog has two states. In the automatic state, which PromptWhenOutdated
 * opens when the last update is missing or a week old, the update waits for OK. In the manual
 * state, which ShowManual opens, showing the window starts the update at once. StartUpdate creates
 * a TLumetraDBUpdateThread whose state, progress and end callbacks fill the state label and the
 * gauge. Success starts a new copy of the program and asks for termination, while failure or abort
 * keeps the old database; closing the dialog aborts a running update.
 */
#include "ui/windows/TLumetraUpdateDBFormUnit.h"

#include <cmath>

#include <QCoreApplication>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkinDataName.h"
#include "ui/windows/TSkinCaptionBarUnit.h"

// Restart messages are logged under this category.
Q_LOGGING_CATEGORY(lcUpdateDBForm, "kolvena.updatedbform")

namespace {

// Seven days in milliseconds (7 × 86,400,000); TDateTime differences count in days and are scaled
// by KDayMs before the comparison.
constexpr double KWeekMs = 604800000.0;
constexpr double KDayMs = 86400000.0;
constexpr int KButtonWidth = 56;
constexpr int KButtonHeight = 25;

// Indexed by the numeric value of TUpdateDBThreadState, so the entries must keep the order of that
// enum's values.
const char* const KStateKeys[] = {
    "UpdateDB_LoadingStations_Text",    "UpdateDB_LoadingCountries_Text", "UpdateDB_LoadingGenres_Text",
    "UpdateDB_ConvertingStations_Text", "UpdateDB_ReplacingFiles_Text",
};

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// The key that says why an update failed; none for a failure without a reason a person can act on.
const char* FailureReasonKey(TUpdateDBFailure failure)
{
    // ufNone and ufUnexpected fall through to a null key, which drops the reason part of the
    // failure text.
    switch (failure) {
    case TUpdateDBFailure::ufBusy:
        return "UpdateDB_FailureBusy_Text";
    case TUpdateDBFailure::ufDownload:
        return "UpdateDB_FailureDownload_Text";
    case TUpdateDBFailure::ufBadDocument:
        return "UpdateDB_FailureBadDocument_Text";
    case TUpdateDBFailure::ufReplace:
        return "UpdateDB_FailureReplace_Text";
    case TUpdateDBFailure::ufNone:
    case TUpdateDBFailure::ufUnexpected:
        break;
    }
    return nullptr;
}

QLabel* AddLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    SetSkinDataName(label, QStringLiteral("stdlabel"));
    return label;
}

QPushButton* AddButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    SetSkinDataName(button, QStringLiteral("button"));
    // The buttons have a fixed size, so the panel layout gives all spare width to the info label.
    button->setFixedSize(KButtonWidth, KButtonHeight);
    return button;
}

bool StartThisProgramWithReboot()
{
    // Starts a detached copy of this executable with "-reboot"; it returns false when the process
    // cannot be started.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-reboot")});
}

} // namespace

TLumetraUpdateDBForm::TLumetraUpdateDBForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), FStartNewInstance(&StartThisProgramWithReboot)
{
    setObjectName(QStringLiteral("LumetraUpdateDBForm"));
    setModal(true);
    FormCreate();
}

TLumetraUpdateDBForm::~TLumetraUpdateDBForm()
{
    // The update's events are blocking calls into this thread: it keeps delivering them until the
    // update has ended.
    if (FThread) {
        FThread->Abort();
        // FThread is checked on every pass, and each pass handles events for at most 50 ms.
        while (FThread && FThread->isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void TLumetraUpdateDBForm::FormCreate()
{
    CaptionBar = new TSkinCaptionBar(this, false);
    auto* content = new QWidget(this);
    DBAutoUpdateLabel = AddLabel(content, "DBAutoUpdateLabel");
    LastDBUpdateDateTimeLabel = AddLabel(content, "LastDBUpdateDateTimeLabel");
    ThreadStateLabel = AddLabel(content, "ThreadStateLabel");
    DBUpdateProgressGauge = new QProgressBar(content);
    DBUpdateProgressGauge->setObjectName(QStringLiteral("DBUpdateProgressGauge"));
    SetSkinDataName(DBUpdateProgressGauge, QStringLiteral("gauge"));
    DBUpdateProgressGauge->setRange(0, 100);
    DBUpdateProgressGauge->setTextVisible(false);

    auto* panel = new QWidget(content);
    panel->setObjectName(QStringLiteral("ScrollBox1"));
    panel->setFixedHeight(KButtonHeight);
    InfoLabel = AddLabel(panel, "InfoLabel");
    // A minimum width of 1 lets the layout shrink the label below its text, which is then elided
    // instead of widening the panel.
    InfoLabel->setMinimumWidth(1);
    OKButton = AddButton(panel, "OKButton");
    OKButton->setText(QStringLiteral("OK"));
    CancelButton = AddButton(panel, "CancelButton");
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    panelLayout->addWidget(InfoLabel, 1);
    panelLayout->addWidget(OKButton);
    panelLayout->addSpacing(5);
    panelLayout->addWidget(CancelButton);

    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(5, 5, 5, 0);
    contentLayout->setSpacing(0);
    contentLayout->addWidget(DBAutoUpdateLabel);
    contentLayout->addSpacing(4);
    contentLayout->addWidget(LastDBUpdateDateTimeLabel);
    contentLayout->addWidget(ThreadStateLabel);
    contentLayout->addSpacing(5);
    contentLayout->addWidget(DBUpdateProgressGauge);
    contentLayout->addSpacing(7);
    contentLayout->addWidget(panel);
    contentLayout->addStretch(1);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(1, 1, 1, 1);
    formLayout->setSpacing(0);
    formLayout->addWidget(CaptionBar);
    formLayout->addWidget(content, 1);

    connect(OKButton, &QPushButton::clicked, this, &TLumetraUpdateDBForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
    // The state text is kept as a function so that a language switch can rebuild it.
    ShowStateText([] { return QStringLiteral("..."); });
    SetDBFormState(TUpdateDBFormState::fsManual);
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    // The texts are set through the same language-change path a later switch uses.
    HandleMessage(message);
}

bool TLumetraUpdateDBForm::IsDBOutdated(bool hasLastUpdate, TDateTime lastUpdate, TDateTime now)
{
    // A stored value that is no number at all counts as outdated too.
    return !hasLastUpdate || !(std::abs(now - lastUpdate) * KDayMs < KWeekMs);
}

void TLumetraUpdateDBForm::PromptWhenOutdated()
{
    const bool hasLastUpdate =
        TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::LastDBUpdateDateTimeName);
    const TDateTime lastUpdate = hasLastUpdate ? TLumetraRegistrySettings::LastDBUpdateDateTime() : 0.0;
    // A fresh database only resets the dialog to manual mode; the window is not shown.
    if (!IsDBOutdated(hasLastUpdate, lastUpdate, QDateTimeToDateTime(QDateTime::currentDateTime()))) {
        SetDBFormState(TUpdateDBFormState::fsManual);
        return;
    }
    SetDBFormState(TUpdateDBFormState::fsAuto);
    // In automatic mode the window waits for OK before it updates.
    exec();
}

void TLumetraUpdateDBForm::ShowManual()
{
    // A window that is already open is not run a second time.
    if (isVisible())
        return;
    SetDBFormState(TUpdateDBFormState::fsManual);
    // Manual mode starts the update from showEvent once exec shows the window.
    exec();
}

void TLumetraUpdateDBForm::SetDBFormState(TUpdateDBFormState value)
{
    // Setting the current state again changes nothing, not even the size.
    if (value == FDBFormState)
        return;
    FDBFormState = value;
    const bool isAuto = value == TUpdateDBFormState::fsAuto;
    OKButton->setVisible(isAuto);
    DBAutoUpdateLabel->setVisible(isAuto);
    // Only the automatic state shows the OK button and its explanation, and each state has its own
    // height.
    setFixedSize(KFormWidth, isAuto ? KAutoFormHeight : KManualFormHeight);
    UpdateInfoLabel();
}

void TLumetraUpdateDBForm::HandleMessage(TMessage& message)
{
    if (message.Msg == WM_LANGUAGE_CHANGED)
        LanguageChanged();
}

void TLumetraUpdateDBForm::LanguageChanged()
{
    setWindowTitle(Text("UpdateDBForm_Caption"));
    CaptionBar->SetCaption(windowTitle());
    CancelButton->setText(Text("CancelButton_Caption"));
    DBAutoUpdateLabel->setText(Text("DBAutoUpdateLabel_Caption"));
    // The label shows the stored date in the locale's short format, or the never-updated text when
    // no date is stored.
    if (TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::LastDBUpdateDateTimeName)) {
        const QDateTime lastUpdate = DateTimeToQDateTime(TLumetraRegistrySettings::LastDBUpdateDateTime());
        LastDBUpdateDateTimeLabel->setText(Text("LastDBUpdateDatetime") + QStringLiteral(": ") +
                                           QLocale().toString(lastUpdate, QLocale::ShortFormat));
    } else {
        LastDBUpdateDateTimeLabel->setText(Text("DBNeverUpdated_Text"));
    }
    // Calling the stored function again renders the current state text in the new language.
    ThreadStateLabel->setText(FStateText());
    UpdateInfoLabel();
}

void TLumetraUpdateDBForm::UpdateInfoLabel()
{
    // FInfoKey holds a static key, so each call translates the text again and elides it to the
    // label's present width.
    InfoLabel->setText(FitTextWithEllipsis(*InfoLabel, Text(FInfoKey)));
}

void TLumetraUpdateDBForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The elision depends on the label's width, so a resize fits the text again.
    UpdateInfoLabel();
}

void TLumetraUpdateDBForm::ShowStateText(std::function<QString()> text)
{
    FStateText = std::move(text);
    ThreadStateLabel->setText(FStateText());
}

void TLumetraUpdateDBForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window system showing it again (after a minimisation) is not a new start.
    if (event->spontaneous())
        return;
    // Each non-spontaneous show resets the gauge, the state and the info line before the update
    // may start.
    DBUpdateProgressGauge->setValue(0);
    ShowStateText([] { return QStringLiteral("..."); });
    FInfoKey = "RestartInfoLabel_Caption";
    UpdateInfoLabel();
    if (FDBFormState == TUpdateDBFormState::fsManual)
        StartUpdate();
}

void TLumetraUpdateDBForm::reject()
{
    // The Cancel button, Escape and closing the window all end here; a running update is told to
    // abort before the dialog closes.
    if (IsDBUpdateRunning && FThread)
        FThread->Abort();
    QDialog::reject();
}

void TLumetraUpdateDBForm::OKButtonClick()
{
    // Ignored in manual mode and while an update runs, so a click cannot start a second thread.
    if (FDBFormState == TUpdateDBFormState::fsAuto && !IsDBUpdateRunning)
        StartUpdate();
}

void TLumetraUpdateDBForm::StartUpdate()
{
    // The callbacks may outlive the dialog; the QPointer makes them do nothing once the dialog is
    // destroyed.
    const QPointer<TLumetraUpdateDBForm> self(this);
    FThread = new TLumetraDBUpdateThread(
        [self](TLumetraDBUpdateThread&, TUpdateDBThreadState state) {
            if (self)
                self->ThreadSetStateEvent(state);
        },
        [self](TLumetraDBUpdateThread&, std::uint8_t percent) {
            if (self)
                self->ThreadProgressEvent(percent);
        },
        [self](TLumetraDBUpdateThread& sender, TUpdateDBThreadWorkResult result) {
            if (self)
                self->ThreadEndEvent(result, sender.Failure());
        });
    FThread->start();
}

void TLumetraUpdateDBForm::ThreadSetStateEvent(TUpdateDBThreadState state)
{
    const char* key = KStateKeys[static_cast<int>(state)];
    ShowStateText([key] { return Text(key) + QStringLiteral("..."); });
}

void TLumetraUpdateDBForm::ThreadProgressEvent(std::uint8_t percent)
{
    DBUpdateProgressGauge->setValue(percent);
}

void TLumetraUpdateDBForm::ThreadEndEvent(TUpdateDBThreadWorkResult result, TUpdateDBFailure failure)
{
    switch (result) {
    case TUpdateDBThreadWorkResult::wrSuccess:
        ShowStateText([] { return Text("UpdateDB_UpdateSucceed_Text"); });
        LanguageChanged(); // the new date of the last update
        Restart();
        return;
    case TUpdateDBThreadWorkResult::wrFail:
        ShowStateText([failure] {
            const char* reason = FailureReasonKey(failure);
            // Without a reason key the text is the bare aborted message.
            return Text("UpdateDB_UpdateAborted_Text") + (reason ? QStringLiteral(": ") + Text(reason) : QString());
        });
        break;
    case TUpdateDBThreadWorkResult::wrAborted:
        ShowStateText([] { return Text("UpdateDB_UpdateFailed_Text"); });
        break;
    }
    // Both failure and abort end here; success has already returned above.
    FInfoKey = "UpdateDB_OldDBKept_Text";
    UpdateInfoLabel();
}

// The update thread has recorded the date. The new instance waits for this one's single-instance
// lock, which goes with this process.
void TLumetraUpdateDBForm::Restart()
{
    // If the new copy cannot start, the program keeps running and the info line says the restart
    // failed.
    if (!FStartNewInstance()) {
        qCWarning(lcUpdateDBForm) << "the new instance could not be started; the program keeps running";
        FInfoKey = "UpdateDB_RestartFailed_Text";
        UpdateInfoLabel();
        return;
    }
    qCInfo(lcUpdateDBForm) << "catalogue updated; the program restarts";
    FIsRestarting = true;
    // Whatever handles TerminateRequested ends the program; the dialog then closes itself.
    emit TerminateRequested();
    close();
}
