/*
 * Checks the update-offer window and the update check that shows it, using a fixture server for
 * the version reply. StartUpdateCheck returns a future; the tests pump events until it is ready so
 * the dialog can show its offer or message box modally on the owner window. AnswerWhenShown polls
 * the top-level windows and acts on the first visible one of a kind from inside that modal loop.
 * After each check the registry mark is read, which holds either the skipped program version or a
 * day stamp. The dialog opens links through a recording callback, so no page is really opened.
 */
#include "ui/windows/TLumetraUpdateOfferDialogUnit.h"

#include <chrono>
#include <future>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

#include "TFixtureServer.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/registry/TRegistry.h"
#include "support/TScopedUserEnvironment.h"
#include "ui/windows/TLumetraUpdateOfferFormUnit.h"
#include "update/Updater.h"

using namespace std::chrono_literals;

namespace {

const TApplicationVersion KProgramVersion{2, 5, 3, 100};
// The first line is a version newer than KProgramVersion; the change lines match what the offer
// form is built with below.
const QByteArray KNewerReply = "2.6.0.0\r\nignored\r\nFaster start\r\nNew skin\r\n";

QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// Runs the event loop until the condition holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

template <typename TWindow>
TWindow* VisibleWindow()
{
    // qobject_cast picks windows of the requested class only; hidden ones are passed over.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Answers the first window of the kind that shows (inside its modal loop) with the action.
template <typename TWindow>
void AnswerWhenShown(QObject* context, std::function<void(TWindow&)> answer)
{
    // Parented to the context so the timer is deleted with it if no window ever shows.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, answer] {
        if (TWindow* window = VisibleWindow<TWindow>()) {
            // Stopped and released before answering, so the answer runs only once even if the
            // window stays visible.
            timer->stop();
            timer->deleteLater();
            answer(*window);
        }
    });
    timer->start(20);
}

class TLumetraUpdateOfferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
            qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang");
        LocalizationManager->SetActiveLCID(0);
        FOptions.ProgramVersion = KProgramVersion;
    }
    void TearDown() override
    {
        // Drops the dialog's pointer to FOwner, so it holds no owner once the test ends.
        FDialog->SetOwner(nullptr);
        qunsetenv("KOLVENA_UPDATE_HOST");
        qunsetenv("KOLVENA_WEB_HOST");
        LocalizationManager.reset();
    }

    void ServeReply(const QByteArray& reply)
    {
        ASSERT_TRUE(FServer.Start()) << FServer.ErrorText().toStdString();
        // The check's reply is read from this file on the fixture server.
        ASSERT_TRUE(FServer.WriteFile("updates/59.txt", reply));
        qputenv("KOLVENA_UPDATE_HOST", FServer.HostAndPort().toUtf8());
        // The web host only forms the download link, which the recording opener stores without
        // opening.
        qputenv("KOLVENA_WEB_HOST", "web.example:8080");
    }

    TUpdateCheckResult Check(TUpdateCheckMode mode)
    {
        std::future<TUpdateCheckResult> check = StartUpdateCheck(mode, FDialog, FOptions);
        // Events must keep running while waiting, because the offer or message box is shown on
        // this thread.
        EXPECT_TRUE(WaitFor([&] { return check.wait_for(0s) == std::future_status::ready; }));
        return check.get();
    }

    static QString Mark()
    {
        TRegistry registry;
        if (!registry.OpenKeyReadOnly(KUpdateCheckMarkKey) || !registry.ValueExists(KUpdateCheckMarkValue))
            return QStringLiteral("<none>");
        return registry.ReadString(KUpdateCheckMarkValue);
    }

    TScopedUserEnvironment FEnvironment;
    TFixtureServer FServer;
    std::vector<QUrl> FOpened;
    // The opener callback stores each URL in FOpened for the tests to compare.
    std::shared_ptr<TLumetraUpdateOfferDialog> FDialog = std::make_shared<TLumetraUpdateOfferDialog>(
        [this](const QUrl& url) { FOpened.push_back(url); });
    TUpdateCheckOptions FOptions;
    QWidget FOwner;
};

} // namespace

TEST_F(TLumetraUpdateOfferTest, TheOfferShowsItsTextsInTheActiveLanguage)
{
    const struct
    {
        unsigned LCID;
        const char* Cancel;
    } languages[] = {{0u, "Отмена"}, {1033u, "Cancel"}};
    for (const auto& language : languages) {
        LocalizationManager->SetActiveLCID(language.LCID);
        // The changes are passed with bullets and CRLF line ends; the text box shows them with
        // plain line breaks and no trailing break.
        TLumetraUpdateOfferForm form("2.6.0.0", QString::fromUtf8("●  Faster start\r\n●  New skin\r\n"), &FOwner);
        EXPECT_EQ(form.size(), QSize(400, 370));
        EXPECT_EQ(form.HeaderLabel->text(), Text("UpdateOffer_Header_Text"));
        EXPECT_EQ(form.VersionLabel->text(), Text("UpdateOffer_Version_Text") + "  2.6.0.0");
        EXPECT_EQ(form.ChangesText->toPlainText(), QString::fromUtf8("●  Faster start\n●  New skin"));
        EXPECT_EQ(form.SkipCheckBox->text(), Text("UpdateOffer_Skip_Text"));
        EXPECT_EQ(form.DownloadButton->text(), Text("UpdateOffer_Download_Text"));
        EXPECT_EQ(form.CancelButton->text(), QString::fromUtf8(language.Cancel));
        EXPECT_FALSE(form.SkipCheckBox->isChecked());
        // Every text fits its control.
        for (const QLabel* label : {form.HeaderLabel, form.VersionLabel})
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << label->text().toStdString();
        for (const QAbstractButton* button : {static_cast<QAbstractButton*>(form.DownloadButton),
                                              static_cast<QAbstractButton*>(form.CancelButton)})
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width()) << button->text().toStdString();
    }
}

// How the offer ends and what the check makes of it: the download button opens the download page,
// the skip box stores the program's version, any other answer today's day stamp.
TEST_F(TLumetraUpdateOfferTest, EachAnswerOpensAndMarksWhatItShould)
{
    ServeReply(KNewerReply);
    FDialog->SetOwner(&FOwner);
    const QDate utcToday = QDateTime::currentDateTimeUtc().date();
    // The day is fixed for the check, so the expected stamp cannot change across midnight.
    FOptions.UtcToday = [utcToday] { return utcToday; };
    // The stamp is month * 4096 + day: month 2, day 1 gives 8193.
    const QString today = QString::number(utcToday.month() * 4096 + utcToday.day());
    const struct
    {
        const char* Name;
        bool TickSkip;
        std::function<QPushButton*(TLumetraUpdateOfferForm&)> Button;
        bool OpensPage;
        QString Mark;
    } cases[] = {
        {"download", false, [](TLumetraUpdateOfferForm& f) { return f.DownloadButton; }, true, today},
        {"skip and download", true, [](TLumetraUpdateOfferForm& f) { return f.DownloadButton; }, true,
         "2.5.3.100"},
        {"cancel", false, [](TLumetraUpdateOfferForm& f) { return f.CancelButton; }, false, today},
        {"skip and close", true, [](TLumetraUpdateOfferForm& f) { return f.CloseButton; }, false, "2.5.3.100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FOpened.clear();
        QString shownVersion;
        AnswerWhenShown<TLumetraUpdateOfferForm>(&FOwner, [&](TLumetraUpdateOfferForm& form) {
            shownVersion = form.VersionLabel->text();
            EXPECT_EQ(form.parentWidget(), &FOwner);
            // Runs inside the offer's modal loop and answers with the case's box state and button.
            form.SkipCheckBox->setChecked(c.TickSkip);
            c.Button(form)->click();
        });
        EXPECT_EQ(Check(TUpdateCheckMode::cmManual), TUpdateCheckResult::ucOffered);
        EXPECT_EQ(shownVersion, Text("UpdateOffer_Version_Text") + "  2.6.0.0");
        EXPECT_EQ(FOpened, c.OpensPage ? std::vector<QUrl>{QUrl("http://web.example:8080/download/")}
                                       : std::vector<QUrl>{});
        EXPECT_EQ(Mark(), c.Mark);
    }
}

// The automatic check starts before the windows: its offer waits for them, and a program that ends
// without showing it marks nothing, so the next start offers again.
TEST_F(TLumetraUpdateOfferTest, TheAutomaticCheckMarksOnlyAnOfferThatWasShown)
{
    ServeReply(KNewerReply);
    // The check's sleep is replaced by a no-op so the automatic check does not wait before asking.
    FOptions.Sleep = [](std::chrono::milliseconds) {};
    std::future<TUpdateCheckResult> check = StartUpdateCheck(TUpdateCheckMode::cmAutomatic, FDialog, FOptions);
    ASSERT_TRUE(WaitFor([&] { return FServer.Requests().size() > 0; }));
    // The reply has arrived but no owner is set, so the offer and the check stay pending.
    EXPECT_EQ(check.wait_for(200ms), std::future_status::timeout); // waiting for an owner
    // Setting no owner ends the pending check without showing the offer, so nothing is marked.
    FDialog->SetOwner(nullptr);
    ASSERT_TRUE(WaitFor([&] { return check.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(check.get(), TUpdateCheckResult::ucNotShown);
    EXPECT_EQ(Mark(), "<none>");

    // With the windows there, the offer shows and the day is marked.
    FDialog->SetOwner(&FOwner);
    AnswerWhenShown<TLumetraUpdateOfferForm>(&FOwner, [](TLumetraUpdateOfferForm& form) { form.CancelButton->click(); });
    EXPECT_EQ(Check(TUpdateCheckMode::cmAutomatic), TUpdateCheckResult::ucOffered);
    EXPECT_NE(Mark(), "<none>");
    EXPECT_TRUE(FOpened.empty());
}

TEST_F(TLumetraUpdateOfferTest, AManualCheckSaysWhenThereIsNothingNewOrNoReply)
{
    LocalizationManager->SetActiveLCID(1033);
    FDialog->SetOwner(&FOwner);
    const struct
    {
        const char* Name;
        // An empty reply selects the case where the server is stopped and the host is pointed at
        // port 1, so the check gets no reply.
        QByteArray Reply; // empty: no server
        TUpdateCheckResult Result;
        const char* Key;
    } cases[] = {
        {"not newer", "2.5.3.100\r\n\r\n", TUpdateCheckResult::ucNotNewer, "UpdateOffer_NoNewVersion_Text"},
        {"no reply", "", TUpdateCheckResult::ucNoReply, "UpdateOffer_CheckFailed_Text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Reply.isEmpty()) {
            FServer.Stop();
            qputenv("KOLVENA_UPDATE_HOST", "127.0.0.1:1");
        } else {
            ServeReply(c.Reply);
        }
        QString shown;
        AnswerWhenShown<QMessageBox>(&FOwner, [&](QMessageBox& box) {
            shown = box.text();
            // Accepting the message box ends its modal loop so the check can finish.
            box.accept();
        });
        EXPECT_EQ(Check(TUpdateCheckMode::cmManual), c.Result);
        EXPECT_EQ(shown, Text(c.Key));
    }
}
