/*
 * Tests TCrashReporter::RunGuarded, which runs a body; when the body throws, it writes a crash
 * report, shows a message through the show hook and returns CrashExitCode. The fixture resets the
 * reporter's global state around each test and points the report folder into a
 * TScopedUserEnvironment. It also records every caption and text passed to the show hook in
 * FShown. With no translation hook set, texts appear as their bare keys, such as mtLog_ExcType, so
 * reports are checked as plain text. Derived fixtures register custom-entry and attach-file hooks
 * for a corrupted-file exception. Other tests make hooks, translation, folder creation or showing
 * fail, and check that the report or the message still appears.
 */
#include "platform/crash/TCrashReporter.h"

#include <cstdlib>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "platform/shell/TApplicationVersion.h"
#include "support/TCaseName.h"
#include "support/TScopedUserEnvironment.h"
#include "support/TTestFiles.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// A runtime_error subclass carrying a file name, which the hooks below recover through
// dynamic_cast.
class TCorruptedFileError : public std::runtime_error
{
public:
    explicit TCorruptedFileError(QString file)
        : std::runtime_error("corrupted data file"), FileName(std::move(file))
    {}
    QString FileName;
};

// The arguments of one call to the show hook.
struct TShown
{
    QString Caption;
    QString Text;
};

class TCrashReporterTest : public testing::Test
{
protected:
    // Reset runs first so that hooks or a folder set by an earlier test cannot carry over.
    // Replacing the show hook lets tests inspect what would be shown.
    TCrashReporterTest()
    {
        TCrashReporter::Reset();
        TCrashReporter::SetReportFolder(ReportFolder());
        TCrashReporter::SetShowHook([this](const QString& caption, const QString& text) {
            FShown.push_back({caption, text});
        });
    }
    // Resetting again keeps the show hook, which captures this, from outliving the fixture.
    ~TCrashReporterTest() override { TCrashReporter::Reset(); }

    // Reports go under the data home of the test's scoped environment.
    QString ReportFolder() const { return FEnvironment.DataHome() + "/Kolvena"; }

    QStringList Reports(const QString& folder) const
    {
        QStringList paths;
        // Sorted by name, so two reports come back in a fixed order.
        for (const QString& name : QDir(folder).entryList({"crash-*.txt"}, QDir::Files, QDir::Name))
            paths.append(folder + "/" + name);
        return paths;
    }

    // The one report in the report folder.
    std::string OnlyReport() const
    {
        // A wrong count is recorded without stopping the test. With no report the text is empty,
        // so the later substring checks fail rather than read past the list.
        const QStringList reports = Reports(ReportFolder());
        EXPECT_EQ(reports.size(), 1);
        return reports.isEmpty() ? std::string() : ReadTestFile(reports.first()).toStdString();
    }

    // Adapts a throwing callable to the int-returning body RunGuarded takes; the return 0 is
    // reached only if thrower returns.
    static int Crash(const std::function<void()>& thrower)
    {
        return TCrashReporter::RunGuarded([&thrower] {
            thrower();
            return 0;
        });
    }

    TScopedUserEnvironment FEnvironment;
    std::vector<TShown> FShown;
};

// One row of the parameterised test. It holds what to throw, the type and message the report must
// give, and the part of the shown text after the caption line.
struct TExceptionCase
{
    const char* Name;
    std::function<void()> Thrower;
    const char* Type;
    const char* Message;
    const char* Shown; // the part of the shown text that names the error
};

// Lets gtest name a case by Name instead of printing the raw bytes of its std::function.
void PrintTo(const TExceptionCase& exception, std::ostream* out)
{
    *out << exception.Name;
}

class TCrashReporterCatches : public TCrashReporterTest, public testing::WithParamInterface<TExceptionCase>
{
};

TEST_P(TCrashReporterCatches, ReportsAndShowsTheException)
{
    const TExceptionCase& exception = GetParam();
    // RunGuarded must catch the throw and return CrashExitCode rather than let it escape.
    EXPECT_EQ(Crash(exception.Thrower), TCrashReporter::CrashExitCode);

    ASSERT_EQ(FShown.size(), 1u);
    EXPECT_EQ(FShown[0].Caption, "mtDialog_Caption");
    // The shown text is the caption key, a blank line, and then the error part. That part is the
    // message for standard exceptions and the type name for other thrown values.
    EXPECT_EQ(FShown[0].Text, QString("mtDialog_ErrorMsgCaption\n\n") + exception.Shown);
    const std::string report = OnlyReport();
    // Each report line is indented by two spaces, and the trailing newline makes the value match
    // the whole rest of its line.
    EXPECT_THAT(report, HasSubstr(std::string("  mtLog_ExcType: ") + exception.Type + "\n"));
    EXPECT_THAT(report, HasSubstr(std::string("  mtLog_ExcMessage: ") + exception.Message + "\n"));
}

// The cases cover a standard exception, a derived one, whose demangled name includes its anonymous
// namespace, and a non-ASCII message. The int and C-string throws carry no message, so their type
// name is shown instead.
INSTANTIATE_TEST_SUITE_P(
    Exceptions, TCrashReporterCatches,
    testing::Values(TExceptionCase{"StandardException",
                                   [] { throw std::runtime_error("Can't load bass.dll"); },
                                   "std::runtime_error", "Can't load bass.dll", "Can't load bass.dll"},
                    TExceptionCase{"DerivedException", [] { throw TCorruptedFileError("stations.db"); },
                                   "(anonymous namespace)::TCorruptedFileError", "corrupted data file",
                                   "corrupted data file"},
                    TExceptionCase{"NonAsciiMessage", [] { throw std::runtime_error("Файл повреждён"); },
                                   "std::runtime_error", "Файл повреждён", "Файл повреждён"},
                    TExceptionCase{"Integer", [] { throw 42; }, "int", "", "int"},
                    TExceptionCase{"CString", [] { throw "raw text"; }, "char const*", "", "char const*"}),
    TCaseName());

TEST_F(TCrashReporterTest, ABodyThatReturnsIsNotReported)
{
    // The body's own return value passes straight through, and nothing is shown or written.
    EXPECT_EQ(TCrashReporter::RunGuarded([] { return 7; }), 7);
    EXPECT_TRUE(FShown.empty());
    EXPECT_TRUE(Reports(ReportFolder()).isEmpty());
}

TEST_F(TCrashReporterTest, ReportNamesTheProgramItsVersionAndTheTime)
{
    Crash([] { throw std::runtime_error("boom"); });

    const QString report = QString::fromStdString(OnlyReport());
    // The expected application name is this test binary's name.
    EXPECT_TRUE(report.startsWith("mtLog_AppHeader\n  mtLog_AppName: TCrashReporterTest\n"));
    EXPECT_TRUE(report.contains("  mtLog_AppVersionNumber: " + GetApplicationVersion().ToString() + "\n"));
    const auto date = QRegularExpression("  mtLog_ExcDate: ([0-9-]+ [0-9:]+)\n").match(report);
    ASSERT_TRUE(date.hasMatch());
    // The time is written as local time in yyyy-MM-dd HH:mm:ss. A two-second tolerance covers the
    // gap between writing the report and reading the clock here.
    const QDateTime time = QDateTime::fromString(date.captured(1), "yyyy-MM-dd HH:mm:ss");
    EXPECT_LE(std::abs(time.secsTo(QDateTime::currentDateTime())), 2) << date.captured(1).toStdString();
    // With no custom-entry hook, the custom section is left out entirely.
    EXPECT_FALSE(report.contains("mtLog_CustInfoHeader"));
}

TEST_F(TCrashReporterTest, EveryTextGoesThroughTheTranslationHook)
{
    // Wraps each key in angle brackets so any text that skipped translation stands out.
    TCrashReporter::SetTranslateHook([](const QString& key) { return "<" + key + ">"; });
    TCrashReporter::AddCustomEntriesHook(
        [](const TCrashReporter::TExceptionInfo&, TCrashReporter::TCustomEntries& entries) {
            entries.push_back({"Corrupted db file", "stations.db"});
        });
    Crash([] { throw TCorruptedFileError("stations.db"); });

    ASSERT_EQ(FShown.size(), 1u);
    EXPECT_EQ(FShown[0].Caption, "<mtDialog_Caption>");
    EXPECT_TRUE(FShown[0].Text.startsWith("<mtDialog_ErrorMsgCaption>\n"));
    const QString report = QString::fromStdString(OnlyReport());
    EXPECT_TRUE(report.contains("<mtLog_CustInfoHeader>\n  Corrupted db file: stations.db\n"));
    // Counts mt..._ keys not preceded by '<'. Zero means every key in the report went through the
    // hook.
    EXPECT_EQ(report.count(QRegularExpression("(?<!<)mt[A-Za-z]+_")), 0) << report.toStdString();
}

TEST_F(TCrashReporterTest, ATranslationHookThatThrowsFallsBackToTheKeys)
{
    // This hook throws on every call, so each text must fall back to its bare key.
    TCrashReporter::SetTranslateHook([](const QString&) -> QString { throw std::logic_error("no texts"); });
    EXPECT_EQ(Crash([] { throw std::runtime_error("boom"); }), TCrashReporter::CrashExitCode);
    ASSERT_EQ(FShown.size(), 1u);
    EXPECT_EQ(FShown[0].Text, "mtDialog_ErrorMsgCaption\n\nboom");
    EXPECT_THAT(OnlyReport(), HasSubstr("  mtLog_ExcMessage: boom\n"));
}

// The hooks a data layer registers for its corrupted files: name the file and attach a copy of it.
class TCrashReporterHooks : public TCrashReporterTest
{
protected:
    TCrashReporterHooks()
    {
        TCrashReporter::AddCustomEntriesHook(
            [](const TCrashReporter::TExceptionInfo& info, TCrashReporter::TCustomEntries& entries) {
                // Only TCorruptedFileError adds an entry; dynamic_cast yields null for any other
                // exception type.
                if (const auto* corrupted = dynamic_cast<const TCorruptedFileError*>(info.Exception))
                    entries.push_back({"Corrupted db file", corrupted->FileName});
            });
        TCrashReporter::AddAttachFilesHook(
            [this](const TCrashReporter::TExceptionInfo& info, QStringList& files) {
                if (const auto* corrupted = dynamic_cast<const TCorruptedFileError*>(info.Exception))
                    files.append(DataFile(corrupted->FileName));
            });
    }

    QString DataFile(const QString& name) const { return FEnvironment.DataHome() + "/" + name; }

    void WriteDataFile(const QString& name, const QByteArray& content) const
    {
        ASSERT_TRUE(WriteTestFile(DataFile(name), content));
    }
};

TEST_F(TCrashReporterHooks, NameAndAttachACopyOfTheCorruptedFile)
{
    WriteDataFile("stations.db", "damaged\0bytes");
    Crash([] { throw TCorruptedFileError("stations.db"); });

    const QStringList reports = Reports(ReportFolder());
    ASSERT_EQ(reports.size(), 1);
    // chopped(4) removes ".txt". An attached copy is named after the report with "-1-" and the
    // file name added.
    const QString base = reports[0].chopped(4);
    EXPECT_EQ(ReadTestFile(base + "-1-stations.db"), ReadTestFile(DataFile("stations.db")));
    const std::string report = ReadTestFile(reports[0]).toStdString();
    EXPECT_THAT(report, HasSubstr("mtLog_CustInfoHeader\n  Corrupted db file: stations.db\n"));
    // The report maps each attached source path to the file name of its copy.
    EXPECT_THAT(report, HasSubstr("  " + DataFile("stations.db").toStdString() + ": " +
                                  QFileInfo(base).fileName().toStdString() + "-1-stations.db\n"));
}

TEST_F(TCrashReporterHooks, DoNothingForOtherExceptions)
{
    WriteDataFile("stations.db", "good");
    Crash([] { throw std::runtime_error("Can't initialize device"); });
    EXPECT_THAT(OnlyReport(), Not(HasSubstr("mtLog_CustInfoHeader")));
    // Only the report file exists, so no copy was attached.
    EXPECT_EQ(QDir(ReportFolder()).entryList(QDir::Files).size(), 1);
}

TEST_F(TCrashReporterHooks, AMissingFileOrAThrowingHookLosesNothingElse)
{
    // A second custom-entry hook that adds one entry and then throws, and an attach hook that
    // throws a non-exception value.
    TCrashReporter::AddCustomEntriesHook(
        [](const TCrashReporter::TExceptionInfo&, TCrashReporter::TCustomEntries& entries) {
            entries.push_back({"Before the failure", "kept"});
            throw std::runtime_error("hook failed");
        });
    TCrashReporter::AddAttachFilesHook([](const TCrashReporter::TExceptionInfo&, QStringList&) { throw 1; });
    Crash([] { throw TCorruptedFileError("history.db"); });

    const std::string report = OnlyReport();
    // The entry added before the throw is kept, and entries appear in the order their hooks were
    // registered.
    EXPECT_THAT(report, HasSubstr("  Corrupted db file: history.db\n  Before the failure: kept\n"));
    EXPECT_THAT(report, HasSubstr("  mtLog_ExcMessage: corrupted data file\n"));
    // history.db was never written, so there is nothing to copy, and the throwing attach hook adds
    // nothing either.
    EXPECT_THAT(report, Not(HasSubstr("-1-history.db")));
    EXPECT_EQ(QDir(ReportFolder()).entryList(QDir::Files).size(), 1);
    ASSERT_EQ(FShown.size(), 1u);
}

TEST_F(TCrashReporterTest, AFolderThatCannotBeCreatedStillShowsTheMessage)
{
    // A plain file where the report folder would go makes creating the reports subfolder fail.
    QFile blocker(FEnvironment.DataHome() + "/Kolvena");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TCrashReporter::SetReportFolder(blocker.fileName() + "/reports");

    EXPECT_EQ(Crash([] { throw std::runtime_error("Can't load bass.dll"); }), TCrashReporter::CrashExitCode);
    ASSERT_EQ(FShown.size(), 1u);
    // No report could be written, yet the message is still shown in full.
    EXPECT_EQ(FShown[0].Text, "mtDialog_ErrorMsgCaption\n\nCan't load bass.dll");
}

TEST_F(TCrashReporterTest, ALaterReportNeverOverwritesAnEarlierOne)
{
    Crash([] { throw std::runtime_error("first"); });
    Crash([] { throw std::runtime_error("second"); });
    const QStringList reports = Reports(ReportFolder());
    ASSERT_EQ(reports.size(), 2);
    // Exactly one of the two reports holds "first", so the second crash wrote a new file.
    EXPECT_TRUE(ReadTestFile(reports[0]).contains("first") != ReadTestFile(reports[1]).contains("first"));
}

TEST_F(TCrashReporterTest, WithoutAReportFolderTheReportGoesToTheTempFolder)
{
    // An empty folder makes the reporter fall back to the environment's temp directory.
    TCrashReporter::SetReportFolder({});
    Crash([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(Reports(FEnvironment.TempDir()).size(), 1);
}

TEST_F(TCrashReporterTest, TheDefaultOrAFailingShowWritesToStandardError)
{
    // With the hook cleared, or with a hook that throws, the caption and the text must go to
    // stderr, each followed by a newline.
    const std::function<void()> arrangements[] = {
        [] { TCrashReporter::SetShowHook(nullptr); },
        [] {
            TCrashReporter::SetShowHook(
                [](const QString&, const QString&) { throw std::runtime_error("no ui"); });
        },
    };
    for (const auto& arrange : arrangements) {
        arrange();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Crash([] { throw std::runtime_error("Can't load bass.dll"); }),
                  TCrashReporter::CrashExitCode);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "mtDialog_Caption\nmtDialog_ErrorMsgCaption\n\nCan't load bass.dll\n");
    }
}

} // namespace
