/*
 * Checks the catalogue-update window against a local fixture server that serves 400 generated
 * stations, one country and one genre. Each fixture test builds the form through CreateForm, which
 * swaps the program restart for a counter whose result the test picks. The tests cover the
 * seven-day prompt rule, the height and controls of each form state, and the localized texts. They
 * also cover successful, failed, cancelled and restart-failing updates, watching the worker thread
 * through Thread() and the form's TerminateRequested signal.
 */
#include "ui/windows/TLumetraUpdateDBFormUnit.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "TCatalogueFixture.h"
#include "TFixtureServer.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "core/TLocalRegistrySettingsUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/dataset/TDataSet.h"
#include "platform/registry/TRegistry.h"
#include "support/TTestFiles.h"

namespace {

using TState = TUpdateDBThreadState;
using TResult = TUpdateDBThreadWorkResult;

// Times are in days, as the cases below add and subtract whole days, so one hour is 1/24 of a day.
constexpr double KHour = 1.0 / 24;

// Removes the stored last-update time so the form sees a catalogue that was never updated; if the
// key does not open, nothing is deleted.
void ForgetLastUpdate()
{
    TRegistry registry;
    if (registry.OpenKey(TLocalRegistrySettings::RegistryKeyPath, false))
        registry.DeleteValue(TLumetraRegistrySettings::LastDBUpdateDateTimeName);
}

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// Waits, with the event loop running, until the condition holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    // Events are processed in 20 ms slices for at most 60 seconds, and the condition is checked
    // once more on return so one met at the deadline still counts.
    while (!condition() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

class TLumetraUpdateDBFormTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
    }
    // The form is destroyed before the fixture's own teardown, and the host variable is cleared so
    // a later test cannot reach this test's server.
    void TearDown() override
    {
        FForm.reset();
        qunsetenv("KOLVENA_CATALOGUE_HOST");
        TCatalogueFixture::TearDown();
    }

    TLumetraUpdateDBForm& CreateForm()
    {
        FForm = std::make_unique<TLumetraUpdateDBForm>();
        // Replaces the real restart: each call is counted in FStarts and reports FStartSucceeds,
        // so a test can make the restart fail.
        FForm->SetNewInstanceStarter([this] {
            ++FStarts;
            return FStartSucceeds;
        });
        return *FForm;
    }

    void StartServer()
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        // Points the catalogue host at the fixture server for the form's downloads.
        qputenv("KOLVENA_CATALOGUE_HOST", FServer.HostAndPort().toUtf8());
        QByteArray stations;
        // Ids count up in six hex digits from 100000: i = 0 gives "100000" and i = 399 gives
        // "10018f".
        for (int i = 0; i < 400; ++i)
            stations += QStringLiteral("{\"id\":\"%1\",\"btr\":\"128\",\"cntr\":\"0001\",\"gnr\":\"0001\","
                                       "\"nm\":\"New station %2\"}\n")
                            .arg(0x100000 + i, 6, 16, QLatin1Char('0'))
                            .arg(i)
                            .toUtf8();
        ASSERT_TRUE(FServer.WriteFile("catalogue/stations.txt", stations));
        ASSERT_TRUE(FServer.WriteFile("catalogue/country.json", "[{\"id\":1,\"nm\":\"Newland\"}]"));
        ASSERT_TRUE(FServer.WriteFile("catalogue/genre.json", "[{\"id\":1,\"nm\":\"Newgenre\"}]"));
    }

    // Counts the records in the stations file on disk, so a full update from StartServer's data
    // gives 400.
    static int CatalogueRecords()
    {
        TDataSet stations;
        stations.LoadFromFile(TLumetraPathManager::GetStationsDBFilePath());
        return stations.RecordCount();
    }

    std::unique_ptr<TLumetraUpdateDBForm> FForm;
    TFixtureServer FServer;
    int FStarts = 0;
    bool FStartSucceeds = true;
};

} // namespace

TEST(TLumetraUpdateDBFormRule, PromptsWhenTheLastUpdateIsAWeekAwayOrMore)
{
    // A day number with half a day added, so hour offsets do not land on midnight.
    const double now = 46000.5;
    const struct
    {
        const char* Name;
        bool HasLastUpdate;
        double LastUpdate;
        bool Outdated;
    } cases[] = {
        {"never updated", false, now, true},
        {"six days and 23 hours ago", true, now - 6 - 23 * KHour, false},
        {"exactly seven days ago", true, now - 7, true},
        {"a month ago", true, now - 30, true},
        {"just now", true, now, false},
        {"six days ahead", true, now + 6, false},
        {"eight days ahead", true, now + 8, true},
        {"no number", true, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLumetraUpdateDBForm::IsDBOutdated(c.HasLastUpdate, c.LastUpdate, now), c.Outdated) << c.Name;
}

TEST_F(TLumetraUpdateDBFormTest, EachStateShowsItsControlsAndHeight)
{
    TLumetraUpdateDBForm& form = CreateForm();
    const struct
    {
        TUpdateDBFormState State;
        bool OKAndPrompt;
        int Height;
    } cases[] = {
        {TUpdateDBFormState::fsAuto, true, 153},
        {TUpdateDBFormState::fsManual, false, 133},
        {TUpdateDBFormState::fsAuto, true, 153},
    };
    for (const auto& c : cases) {
        form.SetDBFormState(c.State);
        EXPECT_EQ(form.DBFormState(), c.State);
        EXPECT_EQ(!form.OKButton->isHidden(), c.OKAndPrompt);
        EXPECT_EQ(!form.DBAutoUpdateLabel->isHidden(), c.OKAndPrompt);
        EXPECT_EQ(form.size(), QSize(434, c.Height));
    }
}

TEST_F(TLumetraUpdateDBFormTest, TextsFollowTheLanguageAndTheLastUpdate)
{
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
        qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang");
    // Each language is checked on a fresh form built after the language is set.
    for (const auto& [lcid, cancel] : {std::pair{0u, "Отмена"}, std::pair{1033u, "Cancel"}}) {
        LocalizationManager->SetActiveLCID(lcid);
        ForgetLastUpdate();
        TLumetraUpdateDBForm& form = CreateForm();
        EXPECT_EQ(form.windowTitle(), Text("UpdateDBForm_Caption"));
        EXPECT_EQ(form.CancelButton->text(), QString::fromUtf8(cancel));
        EXPECT_EQ(form.OKButton->text(), "OK");
        EXPECT_EQ(form.DBAutoUpdateLabel->text(), Text("DBAutoUpdateLabel_Caption"));
        EXPECT_EQ(form.LastDBUpdateDateTimeLabel->text(), Text("DBNeverUpdated_Text"));
        // The info label is compared after eliding to its width, because the form fits long texts
        // with an ellipsis.
        EXPECT_EQ(form.InfoLabel->text(), FitTextWithEllipsis(*form.InfoLabel, Text("RestartInfoLabel_Caption")));

        const QDateTime updated(QDate(2026, 3, 4), QTime(5, 6));
        TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(updated));
        TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
        // The language-change message makes the form reread the stored time, which then shows as
        // the label text, ": " and the locale's short format.
        form.HandleMessage(message);
        EXPECT_EQ(form.LastDBUpdateDateTimeLabel->text(),
                  Text("LastDBUpdateDatetime") + ": " + QLocale().toString(updated, QLocale::ShortFormat));
    }
}

TEST_F(TLumetraUpdateDBFormTest, StepsAndResultsShowTheirTexts)
{
    LocalizationManager->SetActiveLCID(1033);
    TLumetraUpdateDBForm& form = CreateForm();
    const struct
    {
        TState State;
        const char* Key;
    } steps[] = {
        {TState::tsLoadingStations, "UpdateDB_LoadingStations_Text"},
        {TState::tsLoadingCountries, "UpdateDB_LoadingCountries_Text"},
        {TState::tsLoadingGenres, "UpdateDB_LoadingGenres_Text"},
        {TState::tsConvertingStations, "UpdateDB_ConvertingStations_Text"},
        {TState::tsReplacingFiles, "UpdateDB_ReplacingFiles_Text"},
    };
    for (const auto& step : steps) {
        form.ThreadSetStateEvent(step.State);
        // Each step shows its text followed by "...".
        EXPECT_EQ(form.ThreadStateLabel->text(), Text(step.Key) + "...") << step.Key;
    }

    // A failure shows the error text and why; an abort the interrupted text; both keep the catalogue.
    const struct
    {
        TResult Result;
        TUpdateDBFailure Failure;
        QString Shown;
    } ends[] = {
        {TResult::wrFail, TUpdateDBFailure::ufDownload,
         Text("UpdateDB_UpdateAborted_Text") + ": " + Text("UpdateDB_FailureDownload_Text")},
        {TResult::wrFail, TUpdateDBFailure::ufBusy,
         Text("UpdateDB_UpdateAborted_Text") + ": " + Text("UpdateDB_FailureBusy_Text")},
        {TResult::wrFail, TUpdateDBFailure::ufBadDocument,
         Text("UpdateDB_UpdateAborted_Text") + ": " + Text("UpdateDB_FailureBadDocument_Text")},
        {TResult::wrFail, TUpdateDBFailure::ufReplace,
         Text("UpdateDB_UpdateAborted_Text") + ": " + Text("UpdateDB_FailureReplace_Text")},
        {TResult::wrFail, TUpdateDBFailure::ufUnexpected, Text("UpdateDB_UpdateAborted_Text")},
        {TResult::wrAborted, TUpdateDBFailure::ufNone, Text("UpdateDB_UpdateFailed_Text")},
    };
    for (const auto& end : ends) {
        form.ThreadEndEvent(end.Result, end.Failure);
        EXPECT_EQ(form.ThreadStateLabel->text(), end.Shown);
        EXPECT_EQ(form.InfoLabel->text(), FitTextWithEllipsis(*form.InfoLabel, Text("UpdateDB_OldDBKept_Text")));
    }
    // No ending reached here restarts the program.
    EXPECT_EQ(FStarts, 0);
    EXPECT_FALSE(form.IsRestarting());

    // The result follows a change of language.
    LocalizationManager->SetActiveLCID(0);
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    form.HandleMessage(message);
    EXPECT_EQ(form.ThreadStateLabel->text(), Text("UpdateDB_UpdateFailed_Text"));
}

TEST_F(TLumetraUpdateDBFormTest, ASuccessfulManualUpdateFillsTheGaugeAndRestarts)
{
    StartServer();
    TLumetraUpdateDBForm& form = CreateForm();
    int terminateRequests = 0;
    QObject::connect(&form, &TLumetraUpdateDBForm::TerminateRequested, [&] { ++terminateRequests; });
    std::vector<int> gauge;
    QObject::connect(form.DBUpdateProgressGauge, &QProgressBar::valueChanged,
                     [&gauge](int value) { gauge.push_back(value); });

    // Queued so ShowManual runs from the event processing inside the following wait.
    QTimer::singleShot(0, &form, [&form] { form.ShowManual(); });
    ASSERT_TRUE(WaitFor([&] { return terminateRequests > 0; }));
    // The update is over only once the form is hidden and its thread is gone.
    ASSERT_TRUE(WaitFor([&] { return !form.isVisible() && !form.Thread(); }));

    EXPECT_EQ(terminateRequests, 1);
    EXPECT_EQ(FStarts, 1);
    EXPECT_TRUE(form.IsRestarting());
    EXPECT_EQ(form.ThreadStateLabel->text(), Text("UpdateDB_UpdateSucceed_Text"));
    EXPECT_EQ(CatalogueRecords(), 400);
    EXPECT_TRUE(TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::LastDBUpdateDateTimeName));
    // The gauge moved forward through the downloads and the conversion to the end.
    ASSERT_GE(gauge.size(), 3u);
    EXPECT_TRUE(std::is_sorted(gauge.begin(), gauge.end()));
    EXPECT_EQ(gauge.back(), 100);
    EXPECT_TRUE(std::any_of(gauge.begin(), gauge.end(), [](int v) { return v > 40 && v < 100; }));
}

TEST_F(TLumetraUpdateDBFormTest, AFailedUpdateKeepsTheCatalogueAndTheProgramRunning)
{
    StartServer();
    // Every genre request fails with status 500, which the form reports as a download failure.
    ASSERT_TRUE(FServer.SetFaultRules({QJsonObject{{"path", "/genre/"}, {"params", QJsonObject{{"status", 500}}}}}));
    const QByteArray before = ReadTestFile(TLumetraPathManager::GetStationsDBFilePath());
    TLumetraUpdateDBForm& form = CreateForm();
    int terminateRequests = 0;
    QObject::connect(&form, &TLumetraUpdateDBForm::TerminateRequested, [&] { ++terminateRequests; });

    // Shown without a modal loop of its own, so the test can look at the result it stays open with.
    form.SetDBFormState(TUpdateDBFormState::fsManual);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return !form.Thread(); }));

    EXPECT_EQ(form.ThreadStateLabel->text(),
              Text("UpdateDB_UpdateAborted_Text") + ": " + Text("UpdateDB_FailureDownload_Text"));
    // The stations file is compared byte for byte, so a failed update must leave it untouched.
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetStationsDBFilePath()), before);
    EXPECT_EQ(terminateRequests, 0);
    EXPECT_EQ(FStarts, 0);
    form.close();
}

TEST_F(TLumetraUpdateDBFormTest, CancelDuringTheDownloadAbortsTheUpdate)
{
    StartServer();
    // The stall rule keeps a request hanging so the update is still running when Cancel is
    // pressed.
    ASSERT_TRUE(FServer.SetFaultRules(
        {QJsonObject{{"path", "/convert/"}, {"params", QJsonObject{{"stall", 60}, {"stall_at", 100}}}}}));
    const QByteArray before = ReadTestFile(TLumetraPathManager::GetStationsDBFilePath());
    TLumetraUpdateDBForm& form = CreateForm();
    form.SetDBFormState(TUpdateDBFormState::fsManual);
    form.show();
    // Waiting for the first request ensures the update has started before the cancel.
    ASSERT_TRUE(WaitFor([&] { return FServer.Requests().size() > 0; }));

    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    // The hidden window still takes the update's end.
    ASSERT_TRUE(WaitFor([&] { return !form.Thread(); }));
    // A cancel ends as wrAborted, whose text is UpdateDB_UpdateFailed_Text.
    EXPECT_EQ(form.ThreadStateLabel->text(), Text("UpdateDB_UpdateFailed_Text"));
    EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetStationsDBFilePath()), before);
    EXPECT_EQ(FStarts, 0);
}

TEST_F(TLumetraUpdateDBFormTest, AnUpdateWhoseRestartFailsLeavesTheProgramRunning)
{
    StartServer();
    // The starter reports failure, so the form must stay running and say the restart failed.
    FStartSucceeds = false;
    TLumetraUpdateDBForm& form = CreateForm();
    int terminateRequests = 0;
    QObject::connect(&form, &TLumetraUpdateDBForm::TerminateRequested, [&] { ++terminateRequests; });

    // Shown without a modal loop of its own, so the test can look at the result it stays open with.
    form.SetDBFormState(TUpdateDBFormState::fsManual);
    form.show();
    ASSERT_TRUE(WaitFor([&] { return !form.Thread(); }));

    EXPECT_EQ(FStarts, 1);
    EXPECT_EQ(terminateRequests, 0);
    EXPECT_FALSE(form.IsRestarting());
    EXPECT_EQ(form.InfoLabel->text(), FitTextWithEllipsis(*form.InfoLabel, Text("UpdateDB_RestartFailed_Text")));
    form.close();
}

TEST_F(TLumetraUpdateDBFormTest, TheAutomaticPromptWaitsForOK)
{
    StartServer();
    ForgetLastUpdate();
    TLumetraUpdateDBForm& form = CreateForm();
    int terminateRequests = 0;
    QObject::connect(&form, &TLumetraUpdateDBForm::TerminateRequested, [&] { ++terminateRequests; });
    // Starts true so the check below fails if the timer never runs.
    bool startedBeforeOK = true;
    // Runs inside the prompt's modal loop: it records whether the thread was already running,
    // checks the prompt state and blank step text, then presses OK.
    QTimer::singleShot(0, &form, [&] {
        startedBeforeOK = form.Thread() != nullptr;
        EXPECT_EQ(form.DBFormState(), TUpdateDBFormState::fsAuto);
        EXPECT_EQ(form.ThreadStateLabel->text(), "...");
        form.OKButton->click();
    });
    // Closes the prompt after 60 seconds so a failed update cannot hang the test.
    QTimer::singleShot(60000, &form, &QWidget::close); // a failed update would keep the prompt open


    // Returns only after the modal prompt ends.
    form.PromptWhenOutdated();

    EXPECT_FALSE(startedBeforeOK);
    ASSERT_TRUE(WaitFor([&] { return !form.Thread(); }));
    EXPECT_EQ(terminateRequests, 1);
    EXPECT_TRUE(form.IsRestarting());
    EXPECT_EQ(CatalogueRecords(), 400);
}

TEST_F(TLumetraUpdateDBFormTest, NoPromptWithinAWeekOfTheLastUpdate)
{
    // Six days ago is inside the seven-day limit, so no prompt is shown.
    TLumetraRegistrySettings::SetLastDBUpdateDateTime(
        QDateTimeToDateTime(QDateTime::currentDateTime().addDays(-6)));
    TLumetraUpdateDBForm& form = CreateForm();
    form.PromptWhenOutdated(); // would block on its modal loop if it prompted
    EXPECT_EQ(form.DBFormState(), TUpdateDBFormState::fsManual);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Thread(), nullptr);
}
