#include "platform/skin/TSkinFile.h"

#include <ostream>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/TCaseName.h"
#include "support/TTestFiles.h"

namespace {

// One parameter row: a case label, the sheet text, and the verdict expected from the checker.
struct TSheetCase
{
    const char* Name;
    const char* Sheet;
    bool IsWellFormed;
};

// gtest calls this to print a parameter. Printing only the name keeps failure output readable
// instead of a byte dump of the struct.
void PrintTo(const TSheetCase& sheetCase, std::ostream* out)
{
    *out << sheetCase.Name;
}

class TSkinFileCheck : public ::testing::TestWithParam<TSheetCase>
{
};

TEST_P(TSkinFileCheck, TellsWellFormedSheetsFromDamagedOnes)
{
    // An empty result means the sheet is well formed; otherwise the fault text is printed with the
    // failure.
    const QString fault = CheckStyleSheet(QString::fromUtf8(GetParam().Sheet));
    EXPECT_EQ(fault.isEmpty(), GetParam().IsWellFormed) << fault.toStdString();
}

// The well-formed rows hide braces, commas and semicolons inside quotes, comments and url()
// parentheses, where the checker must not count them. Each damaged row breaks exactly one
// structural rule.
INSTANTIATE_TEST_SUITE_P(
    Sheets, TSkinFileCheck,
    ::testing::Values(
        TSheetCase{"Empty", "", true},
        TSheetCase{"OneRule", "QLabel { color: red; }", true},
        TSheetCase{"NoTrailingSemicolon", "QLabel { color: red }", true},
        TSheetCase{"PropertySelectorWithBraceInQuotes", "QLabel[skinData=\"a{b\"] { color: red; }", true},
        TSheetCase{"CommentWithBraces", "/* } { */ QLabel { color: red; }", true},
        TSheetCase{"UrlWithSemicolonInParens", "QLabel { image: url(a;b.png); }", true},
        TSheetCase{"SubControlAndStates", "QComboBox::drop-down:hover { width: 14px; }", true},
        TSheetCase{"Truncated", "QLabel { color: red;", false},
        TSheetCase{"StrayClosingBrace", "QLabel { color: red; } }", false},
        TSheetCase{"NestedBlock", "QLabel { QWidget { color: red; } }", false},
        TSheetCase{"BlockWithoutSelector", "{ color: red; }", false},
        TSheetCase{"SelectorWithoutBlock", "QLabel { color: red; } QWidget", false},
        TSheetCase{"DeclarationWithoutColon", "QLabel { color red; }", false},
        TSheetCase{"DeclarationWithoutValue", "QLabel { color: ; }", false},
        TSheetCase{"CommentNotClosed", "QLabel { color: red; } /* ", false},
        TSheetCase{"QuoteNotClosed", "QLabel[skinData=\"a] { color: red; }", false},
        TSheetCase{"UnbalancedBracket", "QLabel[skinData=\"a\" { color: red; }", false}),
    TCaseName());

TEST(TSkinFile, SplitsSelectorListsAtTopLevelCommasOnly)
{
    // The comma inside the quoted attribute value must stay in its selector, and the comment
    // before the second rule must be dropped. The sub-control and state suffixes are kept.
    const QStringList selectors =
        StyleSheetSelectors(QStringLiteral("QLabel, QLineEdit[skinData=\"a,b\"] { color: red; }\n"
                                           "/* x */ QMenu::item:selected { color: blue; }"));
    EXPECT_EQ(selectors, (QStringList{QStringLiteral("QLabel"), QStringLiteral("QLineEdit[skinData=\"a,b\"]"),
                                      QStringLiteral("QMenu::item:selected")}));
}

TEST(TSkinFile, ReportsTheLineOfTheFault)
{
    EXPECT_TRUE(CheckStyleSheet(QStringLiteral("QLabel {\n color: red;\n}\n}\n")).startsWith(QStringLiteral("line 4")));
}

class TSkinFileRead : public ::testing::Test
{
protected:
    // Overwrites 1.skn in the temporary folder on each call and returns its path. A failed write
    // is reported, but the test goes on.
    QString Write(const QByteArray& bytes)
    {
        const QString path = FFolder.filePath(QStringLiteral("1.skn"));
        EXPECT_TRUE(WriteTestFile(path, bytes));
        return path;
    }

    QTemporaryDir FFolder;
};

TEST_F(TSkinFileRead, ReadsAWellFormedUtf8Sheet)
{
    // The Cyrillic letter in the comment checks that the bytes are decoded as UTF-8 and that
    // comments survive into StyleSheet.
    const TSkinFileResult result = ReadSkinFile(Write("QLabel { color: red; font: 12px \"Segoe UI\"; } /* ё */"));
    ASSERT_TRUE(result.IsOk) << result.Error.toStdString();
    EXPECT_TRUE(result.StyleSheet.contains(QString::fromUtf8("ё")));
}

TEST_F(TSkinFileRead, RefusesDamagedFilesWithTheirPathInTheReason)
{
    // The cases are an empty file, whitespace only, an unclosed block, bytes that are not valid
    // UTF-8, and an embedded NUL. The explicit length 23 is needed because the char-pointer
    // constructor would stop at the NUL.
    const QByteArray damaged[] = {"", "   \n", "QLabel { color: red;", QByteArray("QLabel { color: \xff\xfe; }"),
                                  QByteArray("QLabel {\0 color: red; }", 23)};
    for (const QByteArray& bytes : damaged) {
        const TSkinFileResult result = ReadSkinFile(Write(bytes));
        EXPECT_FALSE(result.IsOk) << bytes.toStdString();
        // Every refusal must name the file in its reason.
        EXPECT_TRUE(result.Error.contains(QStringLiteral("1.skn"))) << result.Error.toStdString();
    }
}

TEST_F(TSkinFileRead, RefusesAMissingOrOversizedFile)
{
    EXPECT_FALSE(ReadSkinFile(FFolder.filePath(QStringLiteral("absent.skn"))).IsOk);
    QByteArray big("QLabel { color: red; }\n");
    // Padding with 4 MiB of spaces keeps the sheet well formed, so only the size can cause the
    // refusal.
    big += QByteArray(4 * 1024 * 1024, ' ');
    EXPECT_FALSE(ReadSkinFile(Write(big)).IsOk);
}

} // namespace
