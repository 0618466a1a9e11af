/*
 * Checks TApplicationAutorun, which keeps the start-at-login entry as autostart/kolvena.desktop
 * under the config home. The tests cover writing, replacing and removing that file, treating any
 * existing file as enabled, refusing program paths that cannot be written, and the quoting
 * ExecValue applies to a path. Each test makes its own TScopedUserEnvironment, whose ConfigHome()
 * is where the entry is expected.
 */
#include "platform/shell/TApplicationAutorun.h"

#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/TCaseName.h"
#include "support/TScopedUserEnvironment.h"

namespace {

// Returns the entry file's whole text, or an empty string when it cannot be opened, e.g. after it
// was removed.
QString ReadEntry()
{
    QFile file(TApplicationAutorun::AutorunFilePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(TApplicationAutorun, EntryIsWrittenReplacedAndRemoved)
{
    TScopedUserEnvironment environment;
    EXPECT_EQ(TApplicationAutorun::AutorunFilePath(), environment.ConfigHome() + "/autostart/kolvena.desktop");
    EXPECT_FALSE(TApplicationAutorun::IsAutorunEnabled());
    // Turning off what is off succeeds and creates nothing.
    EXPECT_TRUE(TApplicationAutorun::SetAutorunEnabled(false, "/opt/kolvena/kolvena"));
    EXPECT_FALSE(QDir(environment.ConfigHome() + "/autostart").exists());

    ASSERT_TRUE(TApplicationAutorun::SetAutorunEnabled(true, "/opt/kolvena/kolvena"));
    EXPECT_TRUE(TApplicationAutorun::IsAutorunEnabled());
    const QStringList lines = ReadEntry().split(u'\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Exec=\"/opt/kolvena/kolvena\"")) << ReadEntry().toStdString();

    // A second enable with another path must overwrite the file. The "\n" right after the closing
    // quote shows that the Exec line ends there.
    ASSERT_TRUE(TApplicationAutorun::SetAutorunEnabled(true, "/usr/bin/kolvena"));
    EXPECT_TRUE(ReadEntry().contains("Exec=\"/usr/bin/kolvena\"\n"));
    EXPECT_FALSE(ReadEntry().contains("/opt/"));

    ASSERT_TRUE(TApplicationAutorun::SetAutorunEnabled(false, "/usr/bin/kolvena"));
    EXPECT_FALSE(TApplicationAutorun::IsAutorunEnabled());
    EXPECT_FALSE(QFile::exists(TApplicationAutorun::AutorunFilePath()));
}

// The file holds an unquoted Exec line that SetAutorunEnabled would not write and that points
// elsewhere; IsAutorunEnabled is still expected to report true.
TEST(TApplicationAutorun, AnEntryForAnotherProgramCountsAsOn)
{
    TScopedUserEnvironment environment;
    QDir().mkpath(environment.ConfigHome() + "/autostart");
    QFile file(TApplicationAutorun::AutorunFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Desktop Entry]\nExec=/elsewhere/kolvena\n");
    file.close();
    EXPECT_TRUE(TApplicationAutorun::IsAutorunEnabled());
}

// A newline inside the path and an empty path both make SetAutorunEnabled return false, and the
// earlier entry must stay the same byte for byte.
TEST(TApplicationAutorun, APathThatCannotBeWrittenLeavesTheEntryAsItWas)
{
    TScopedUserEnvironment environment;
    ASSERT_TRUE(TApplicationAutorun::SetAutorunEnabled(true, "/opt/kolvena/kolvena"));
    const QString before = ReadEntry();
    EXPECT_FALSE(TApplicationAutorun::SetAutorunEnabled(true, "/opt/kol\nvena/kolvena"));
    EXPECT_FALSE(TApplicationAutorun::SetAutorunEnabled(true, QString()));
    EXPECT_EQ(ReadEntry(), before);
}

// Name labels the generated test, Path is the input, and Exec is the expected result of ExecValue.
struct TExecCase
{
    const char* Name;
    const char* Path;
    const char* Exec;
};

// gtest calls PrintTo to show a parameter in failure output, so a failing case is shown by its
// name only.
void PrintTo(const TExecCase& execCase, std::ostream* out)
{
    *out << execCase.Name;
}

class TApplicationAutorunExec : public testing::TestWithParam<TExecCase>
{
};

TEST_P(TApplicationAutorunExec, QuotesAndEscapesThePath)
{
    EXPECT_EQ(TApplicationAutorun::ExecValue(QString::fromUtf8(GetParam().Path)), QString::fromUtf8(GetParam().Exec));
}

// The expected values are raw strings. A quote, dollar sign or backtick gets an escaping backslash
// that is itself doubled, a backslash becomes four, and % is doubled; spaces and non-ASCII
// characters are only quoted. E.g. /a$HOME/kolvena gives "/a\\$HOME/kolvena".
INSTANTIATE_TEST_SUITE_P(
    Paths, TApplicationAutorunExec,
    testing::Values(TExecCase{"Plain", "/opt/kolvena/kolvena", R"("/opt/kolvena/kolvena")"},
                    TExecCase{"Blank", "/home/a b/kolvena", R"("/home/a b/kolvena")"},
                    TExecCase{"NonAscii", "/home/ёж/kolvena", R"("/home/ёж/kolvena")"},
                    TExecCase{"Quote", R"(/a"b/kolvena)", R"("/a\\"b/kolvena")"},
                    TExecCase{"Dollar", "/a$HOME/kolvena", R"("/a\\$HOME/kolvena")"},
                    TExecCase{"Backtick", "/a`b/kolvena", R"("/a\\`b/kolvena")"},
                    TExecCase{"Backslash", R"(/a\b/kolvena)", R"("/a\\\\b/kolvena")"},
                    TExecCase{"FieldCode", "/a%f/kolvena", R"("/a%%f/kolvena")"}),
    TCaseName());

} // namespace
