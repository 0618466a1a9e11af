#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "core/TLumetraPathManagerUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/dataset/TDateTime.h"
#include "support/TScopedUserEnvironment.h"
#include "support/TTestFiles.h"

namespace {

// Runs the real program in the test's user environment and watches its log.
class TKolvenaProcess
{
public:
    explicit TKolvenaProcess(const QStringList& arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "kolvena.*.info=true");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("KOLVENA_UPDATE_HOST", "127.0.0.1:1"); // the update check finds no server at once
        FProcess.setProcessEnvironment(environment);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(qEnvironmentVariable("KOLVENA_BIN_DIR") + "/kolvena", arguments);
        EXPECT_TRUE(FProcess.waitForStarted(5000));
    }

    ~TKolvenaProcess()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    // Waits (bounded) until the log holds the text.
    bool WaitForLog(const QString& text, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!FLog.contains(text) && timer.elapsed() < timeoutMs) {
            FProcess.waitForReadyRead(100);
            FLog += QString::fromUtf8(FProcess.readAll());
            if (FProcess.state() == QProcess::NotRunning) {
                FLog += QString::fromUtf8(FProcess.readAll());
                break;
            }
        }
        return FLog.contains(text);
    }

    int WaitForExit(int timeoutMs = 10000)
    {
        EXPECT_TRUE(FProcess.waitForFinished(timeoutMs)) << Log().toStdString();
        FLog += QString::fromUtf8(FProcess.readAll());
        return FProcess.exitCode();
    }

    bool IsRunning() const { return FProcess.state() != QProcess::NotRunning; }
    void Kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    const QString& Log() const { return FLog; }

private:
    QProcess FProcess;
    QString FLog;
};

// The user data folder as the installer start prepares it: the shipped catalogue and empty lists, which
// the main window opens. The catalogue counts as updated today, so the start does not ask to update it
// before the main window.
void CreateRequiredDataFiles()
{
    TKolvenaProcess install({"-install"});
    ASSERT_EQ(install.WaitForExit(), 0) << install.Log().toStdString();
    TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    for (const QString& path : {TLumetraPathManager::GetStationsDBFilePath(), TLumetraPathManager::GetFavouritesDBFilePath(),
                                TLumetraPathManager::GetHistoryDBFilePath(), TLumetraPathManager::GetUserStationsDBFilePath(),
                                TLumetraPathManager::GetGenreDBFilePath(), TLumetraPathManager::GetCountryDBFilePath()})
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

const QString KWindowCreated = QStringLiteral("main window created");

// The first start shows its window; a second start hands over to it and ends.
TEST(KolvenaStartup, SecondStartHandsOverToTheFirstAndEnds)
{
    TScopedUserEnvironment environment;
    CreateRequiredDataFiles();
    TKolvenaProcess first({});
    ASSERT_TRUE(first.WaitForLog(KWindowCreated)) << first.Log().toStdString();

    TKolvenaProcess second({});
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_TRUE(second.Log().contains("its window was asked to show")) << second.Log().toStdString();
    EXPECT_FALSE(second.Log().contains(KWindowCreated));
    EXPECT_TRUE(first.WaitForLog("main window shown on request of another start")) << first.Log().toStdString();
    EXPECT_TRUE(first.IsRunning());
}

// "-reboot" waits while the previous instance runs and then starts ordinarily; in capitals it is an
// ordinary start that hands over at once.
TEST(KolvenaStartup, RebootWaitsForThePreviousInstance)
{
    TScopedUserEnvironment environment;
    CreateRequiredDataFiles();
    auto first = std::make_unique<TKolvenaProcess>(QStringList{});
    ASSERT_TRUE(first->WaitForLog(KWindowCreated)) << first->Log().toStdString();

    TKolvenaProcess capitals({"-REBOOT"});
    EXPECT_EQ(capitals.WaitForExit(), 0);

    TKolvenaProcess reboot({"-reboot"});
    EXPECT_FALSE(reboot.WaitForLog(KWindowCreated, 1500));
    EXPECT_TRUE(reboot.IsRunning());
    first->Kill();
    EXPECT_TRUE(reboot.WaitForLog(KWindowCreated)) << reboot.Log().toStdString();
}

// Installed from a package, the program has had no installer start for this person: the first start
// prepares the user data folder itself. Later starts leave a missing file missing (the check reports it).
TEST(KolvenaStartup, AFirstStartWithoutUserDataPreparesItAsTheInstallerStartDoes)
{
    TScopedUserEnvironment environment;
    // Settings live apart from the data: the catalogue counts as updated, so no prompt comes first.
    TLumetraRegistrySettings::SetLastDBUpdateDateTime(QDateTimeToDateTime(QDateTime::currentDateTime()));
    ASSERT_FALSE(QFileInfo::exists(TLumetraPathManager::GetUserDataFolderPath()));
    TKolvenaProcess start({});
    EXPECT_TRUE(start.WaitForLog(KWindowCreated)) << start.Log().toStdString();
    EXPECT_TRUE(QFileInfo::exists(TLumetraPathManager::GetStationsDBFilePath()));
    EXPECT_TRUE(QFileInfo::exists(TLumetraPathManager::GetFavouritesDBFilePath()));
    EXPECT_FALSE(QFileInfo::exists(TLumetraPathManager::GetEmptyFavouritesDBFilePath()));
}

TEST(KolvenaStartup, MissingRequiredFileEndsTheStartWithoutWindows)
{
    TScopedUserEnvironment environment;
    CreateRequiredDataFiles();
    QFile::remove(TLumetraPathManager::GetGenreDBFilePath());
    TKolvenaProcess start({});
    EXPECT_TRUE(start.WaitForLog("A required file is missing: " + TLumetraPathManager::GetGenreDBFilePath()))
        << start.Log().toStdString();
    EXPECT_FALSE(start.Log().contains(KWindowCreated));
}

// A catalogue update killed between two renames of its files is finished at the next start, before
// the files are checked and read.
TEST(KolvenaStartup, StartFinishesAnInterruptedCatalogueReplacement)
{
    TScopedUserEnvironment environment;
    CreateRequiredDataFiles();
    const QString genre = TLumetraPathManager::GetGenreDBFilePath();
    QFile::remove(genre);
    ASSERT_TRUE(WriteTestFile(genre + ".new", "new genres"));
    ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetStationsDBFilePath() + ".old", "old stations"));
    ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetUserDataFolderPath() + "catalogue.journal", "forward\nstations.db"));
    TKolvenaProcess start({});
    EXPECT_TRUE(start.WaitForLog(KWindowCreated)) << start.Log().toStdString();
    EXPECT_EQ(ReadTestFile(genre), "new genres");
    EXPECT_EQ(QDir(TLumetraPathManager::GetUserDataFolderPath()).entryList({"*.new", "*.old", "*.journal"}),
              QStringList());
}

// An audio output that cannot be opened ends the start with the engine's message, through the crash
// reporter, before any window is shown.
TEST(KolvenaStartup, AudioOutputThatCannotOpenEndsTheStart)
{
    TScopedUserEnvironment environment;
    CreateRequiredDataFiles();
    qputenv("KOLVENA_AUDIO_OUTPUT", "file:/nonexistent/folder/out.pcm");
    TKolvenaProcess start({});
    qputenv("KOLVENA_AUDIO_OUTPUT", "null");
    EXPECT_TRUE(start.WaitForLog("Can't initialize device")) << start.Log().toStdString();
    EXPECT_FALSE(start.Log().contains(KWindowCreated));
}

// The installer start makes the user's lists from the templates only where the user has none, and
// always removes the templates.
TEST(KolvenaStartup, InstallNeverOverwritesTheUsersFiles)
{
    for (const char* argument : {"-install", "-INSTALL", "-Install"}) {
        SCOPED_TRACE(argument);
        TScopedUserEnvironment environment;
        ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetFavouritesDBFilePath(), "my favourites"));
        ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetEmptyFavouritesDBFilePath(), "empty favourites"));
        ASSERT_TRUE(WriteTestFile(TLumetraPathManager::GetEmptyHistoryDBFilePath(), "empty history"));

        TKolvenaProcess install({argument});
        EXPECT_EQ(install.WaitForExit(), 0) << install.Log().toStdString();
        EXPECT_FALSE(install.Log().contains(KWindowCreated));
        EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetFavouritesDBFilePath()), "my favourites");
        EXPECT_EQ(ReadTestFile(TLumetraPathManager::GetHistoryDBFilePath()), "empty history");
        EXPECT_FALSE(QFileInfo::exists(TLumetraPathManager::GetEmptyFavouritesDBFilePath()));
        EXPECT_FALSE(QFileInfo::exists(TLumetraPathManager::GetEmptyHistoryDBFilePath()));
    }
}

// A first start speaks the language of the person's locale (English where no file of it exists); a
// stored choice wins over the locale.
TEST(KolvenaStartup, FirstStartTakesTheLanguageOfTheLocale)
{
    struct TCase
    {
        const char* Locale;
        std::optional<std::int32_t> Stored;
        const char* Expected;
    };
    const TCase cases[] = {
        {"fr_FR.UTF-8", std::nullopt, "interface language 1033\n"},
        {"ru_RU.UTF-8", std::nullopt, "interface language 1049 (built-in texts)"},
        {"fr_FR.UTF-8", 1049, "interface language 1049 (built-in texts)"},
        {"ru_RU.UTF-8", 1033, "interface language 1033\n"},
    };
    const QByteArray savedLocale = qgetenv("LC_ALL");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Locale);
        TScopedUserEnvironment environment;
        CreateRequiredDataFiles();
        if (c.Stored)
            TLumetraRegistrySettings::SetActiveLCID(*c.Stored);
        qputenv("LC_ALL", c.Locale);
        TKolvenaProcess start({});
        qputenv("LC_ALL", savedLocale);
        EXPECT_TRUE(start.WaitForLog(c.Expected)) << start.Log().toStdString();
        EXPECT_EQ(TLumetraRegistrySettings::IsRegistryParamExists(TLumetraRegistrySettings::ActiveLCIDName),
                  c.Stored.has_value())
            << "the start stores no choice of its own";
    }
}

} // namespace
