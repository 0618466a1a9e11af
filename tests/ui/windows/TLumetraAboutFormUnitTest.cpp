/*
 * Tests the about window. The fixture sets a web host, builds and shows the form, and records in
 * FOpened every address the form asks to open. One parameterised test checks the caption, the
 * version and web lines, and that no text is cut off, in the built-in language and in English.
 * Other tests check that clicks in the text open only the web address, and that Esc, Return and
 * Enter close the window whatever has focus.
 */
#include "ui/windows/TLumetraAboutFormUnit.h"

#include <ostream>

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

#include "TDialogFormFixture.h"
#include "platform/shell/TApplicationVersion.h"
#include "support/TCaseName.h"

namespace {

class TAboutFormFixture : public TDialogFormFixture
{
protected:
    void SetUp() override
    {
        TDialogFormFixture::SetUp();
        qputenv("KOLVENA_WEB_HOST", "radio.example:8080");
        FForm = std::make_unique<TLumetraAboutForm>();
        FForm->OnOpenUrl = [this](const QUrl& url) { FOpened << url.toString(); };
        FForm->show();
    }

    void TearDown() override
    {
        // The form is destroyed first, while the host variable and the base fixture's localization
        // still exist.
        FForm.reset();
        qunsetenv("KOLVENA_WEB_HOST");
        TDialogFormFixture::TearDown();
    }

    // Where a text is drawn in the rich edit's viewport.
    QPoint PointOf(const QString& text) const
    {
        const QTextCursor found = FForm->AboutFormRichEdit->document()->find(text);
        QTextCursor middle(FForm->AboutFormRichEdit->document());
        // find returns the first match as a selection. Its middle, e.g. (40 + 53) / 2 = 46 for a
        // match from 40 to 53, lies inside the text, so a click there lands on it.
        middle.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        return FForm->AboutFormRichEdit->cursorRect(middle).center();
    }

    std::unique_ptr<TLumetraAboutForm> FForm;
    QStringList FOpened;
};

// LocalizationIndex goes to SetActiveLocalizationIndex, with -1 for the built-in texts;
// VersionWord is the word before the version number.
struct TLanguageCase
{
    const char* Name;
    int LocalizationIndex;
    const char* Caption;
    const char* VersionWord;
};

void PrintTo(const TLanguageCase& languageCase, std::ostream* out)
{
    *out << languageCase.Name;
}

class TAboutFormLanguages : public TAboutFormFixture, public testing::WithParamInterface<TLanguageCase>
{
};

TEST_P(TAboutFormLanguages, ShowsTheBuildsVersionAndTheWebSiteInTheLanguage)
{
    LocalizationManager->SetActiveLocalizationIndex(GetParam().LocalizationIndex);

    EXPECT_EQ(FForm->Caption(), QString::fromUtf8(GetParam().Caption));
    const QString versionLine =
        "    " + QString::fromUtf8(GetParam().VersionWord) + " " + GetApplicationVersion().ToString();
    const QStringList shown = FForm->AboutFormRichEdit->toPlainText().split(u'\n');
    // Seven lines: index 2 holds the version and index 4 the web address, each indented by four
    // spaces.
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown[2], versionLine);
    EXPECT_EQ(shown[4], "    http://radio.example:8080/");
    EXPECT_EQ(shown, FForm->AboutLines());
    // An empty join means nothing is cut off; on failure the cut texts show up in the message.
    EXPECT_EQ(TextsThatDoNotFit(*FForm).join(" | ").toStdString(), "");
    // The whole text is seen without scrolling sideways.
    EXPECT_LE(FForm->AboutFormRichEdit->document()->idealWidth(), FForm->AboutFormRichEdit->viewport()->width());
}

INSTANTIATE_TEST_SUITE_P(Languages, TAboutFormLanguages,
                         testing::Values(TLanguageCase{"BuiltIn", -1, "О программе", "версия"},
                                         TLanguageCase{"English", 0, "About", "version"}),
                         TCaseName());

TEST_F(TAboutFormFixture, ClickingTheWebSiteOpensItAndClickingElsewhereDoesNothing)
{
    QWidget* viewport = FForm->AboutFormRichEdit->viewport();
    // The second line, stripped of its indent, is plain text, so clicking it must open nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointOf(FForm->AboutLines()[1].trimmed()));
    EXPECT_TRUE(FOpened.isEmpty());

    QTest::mouseClick(viewport, Qt::LeftButton, {}, PointOf("radio.example"));
    EXPECT_EQ(FOpened, QStringList{"http://radio.example:8080/"});
}

class TAboutFormKeys : public TAboutFormFixture, public testing::WithParamInterface<Qt::Key>
{
};

// Wherever the focus is, Esc and Enter close the window.
TEST_P(TAboutFormKeys, KeyClosesTheWindow)
{
    for (QWidget* focus : {static_cast<QWidget*>(FForm->CloseButton), static_cast<QWidget*>(FForm->AboutFormRichEdit)}) {
        // Shown and activated again on each pass because the previous key closed the window.
        FForm->ShowAndActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(FForm.get()));
        focus->setFocus();
        QTest::keyClick(focus, GetParam());
        EXPECT_FALSE(FForm->isVisible()) << "focus on " << focus->metaObject()->className();
    }
    // Closing keys must never open the web address.
    EXPECT_TRUE(FOpened.isEmpty());
}

// Return is the main keyboard's key and Enter the keypad's.
INSTANTIATE_TEST_SUITE_P(Keys, TAboutFormKeys, testing::Values(Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter));

} // namespace
