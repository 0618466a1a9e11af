/*
 * Tests the user station editor. The parameterised suite types a title and an address, presses
 * Enter and checks that the data's validator either accepts the entry or the form shows the
 * matching error box. The second test switches between adding and editing and between two
 * languages. The fixture builds the data before the master form and the editor, and ShowModal
 * connects the editor to the data's IsValidUserStation.
 */
#include "ui/windows/TLumetraUserStationFormUnit.h"

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "TCatalogueFixture.h"
#include "audio/TRadioStreamThreadUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "core/LumetraMessages.h"
#include "localization/LumetraLocalizationUnit.h"
#include "support/TCaseName.h"
#include "support/TModalWindowSteps.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/windows/TSkinCaptionBarUnit.h"

namespace {

// Looks up a key in the active language, so expectations follow whichever language the test has
// switched to.
QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// The editor over two user stations, checking entries through their data as the list does.
class TUserStationFormTest : public TCatalogueFixture
{
protected:
    void SetUp() override
    {
        TCatalogueFixture::SetUp();
        WriteDefaultFiles();
        // Station 0 is "Radio One" and station 1 is "Jazz"; the entry cases refer to them by index
        // and by address.
        WriteUserStations({{"Radio One", "http://one.example/live"}, {"Jazz", "http://jazz.example:8000/stream"}});
        OpenDataBases();
        FData = std::make_unique<TLumetraUserStationsData>(FDataBases->UserStationsDB);
        // The filter is applied before any check, so IsValidUserStation sees both stations as it
        // would under the list.
        FData->UserStationsFilter().ApplyFilter();
        // The master form stops the playback when it goes; nothing plays here.
        TRadioStreamThread::Initialize(HWND{});
        FMasterForm = std::make_unique<TLumetraMasterForm>();
        FForm = std::make_unique<TLumetraUserStationForm>(FMasterForm.get());
    }

    void TearDown() override
    {
        // Destroys in reverse order of creation: the editor first, then the master form it was
        // built with, and both before the fixture closes the databases.
        FForm.reset();
        FMasterForm.reset();
        FData.reset();
        TCatalogueFixture::TearDown();
    }

    int ShowModal()
    {
        // The validator gets the typed title, the address and the editing index, and fills message
        // with the refusal text; its result decides whether the editor closes.
        return FForm->ShowModal([this](const QString& title, const QString& url, int editing, QString& message) {
            return FData->IsValidUserStation(title, url, editing, message);
        });
    }

    std::unique_ptr<TLumetraUserStationsData> FData;
    std::unique_ptr<TLumetraMasterForm> FMasterForm;
    std::unique_ptr<TLumetraUserStationForm> FForm;
};

// ErrorKey names the localisation key of the expected refusal.
struct TEntryCase
{
    const char* Name;
    int EditingStationIndex; // -1: adding
    const char* Title;
    const char* StreamURL;
    const char* ErrorKey; // null: the entry is taken
};

void PrintTo(const TEntryCase& entryCase, std::ostream* out)
{
    *out << entryCase.Name;
}

class UserStationFormEntries : public TUserStationFormTest, public ::testing::WithParamInterface<TEntryCase>
{
};

// A title of only dots and spaces counts as blank. Addresses compare without regard to case, so
// station 0's upper-cased address is refused. An address needs a protocol, but spaces and braces
// inside a full address are taken. Editing station 0 may keep its own address but may not take
// station 1's.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserStationFormEntries,
    ::testing::Values(
        TEntryCase{"BlankTitle", -1, "", "http://new.example/", "BlankStationTitle_ErrorMessage"},
        TEntryCase{"TitleOfDotsAndSpaces", -1, " . . ", "http://new.example/", "BlankStationTitle_ErrorMessage"},
        TEntryCase{"BlankAddress", -1, "New", "", "BlankStationStreamURL_ErrorMessage"},
        TEntryCase{"AddressOfAnotherStationInOtherCase", -1, "New", "HTTP://ONE.example/LIVE",
                   "UnuniqueStationStreamURL_ErrorMessage"},
        TEntryCase{"AddressWithoutProtocol", -1, "New", "radio.example:8000/live",
                   "IncorrectStationStreamURL_ErrorMessage"},
        TEntryCase{"AddressOfOneSpace", -1, "New", " ", "IncorrectStationStreamURL_ErrorMessage"},
        TEntryCase{"AddressWithSpacesAndBraces", -1, " New.", "http://radio.example/my stream/{id}.mp3", nullptr},
        TEntryCase{"EditingKeepsItsOwnAddress", 0, "Radio One FM", "http://one.example/live", nullptr},
        TEntryCase{"EditingTakesAnotherStationsAddress", 0, "Radio One", "http://jazz.example:8000/stream",
                   "UnuniqueStationStreamURL_ErrorMessage"}),
    TCaseName());

// Enter asks the data whether the entry may be stored. A refused entry shows the reason in an error
// box centred over the editor, 35 pixels below its top, and keeps the editor open with its texts;
// Escape then closes it. A taken entry closes the editor with OK.
TEST_P(UserStationFormEntries, EnterChecksTheEntryAndExplainsARefusal)
{
    const TEntryCase& entry = GetParam();
    FForm->SetFormMode(entry.EditingStationIndex < 0 ? fmAdding : fmEditing);
    FForm->SetEditingStationIndex(entry.EditingStationIndex);
    QString shownText;
    QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
    QPoint expectedPlace;
    QPoint shownPlace;
    bool openWithItsTexts = false;
    // The steps run while the editor is up in ShowModal, so all typing and key presses reach it
    // inside its own loop.
    WhenModalWindowShows<TLumetraUserStationForm>([&](TLumetraUserStationForm& editor) {
        QTest::keyClicks(editor.TitleEdit, QString::fromUtf8(entry.Title));
        QTest::keyClicks(editor.StreamURLEdit, QString::fromUtf8(entry.StreamURL));
        // The error box handler is registered only when a refusal is expected, and before Enter,
        // since the box appears in answer to that key.
        if (entry.ErrorKey)
            WhenModalWindowShows<QMessageBox>([&](QMessageBox& box) {
                shownText = box.text();
                shownIcon = box.icon();
                shownPlace = box.frameGeometry().topLeft();
                const QRect editorFrame = editor.frameGeometry();
                // Example: an editor frame at x 100, 400 wide, and a box 200 wide give x = 100 +
                // 200 - 100 = 200; y is the editor's top plus 35.
                expectedPlace = {editorFrame.x() + editorFrame.width() / 2 - box.frameGeometry().width() / 2,
                                 editorFrame.y() + 35};
                box.accept();
            });
        QTest::keyClick(editor.StreamURLEdit, Qt::Key_Return);
        // A taken entry has already closed the editor with OK, so there is nothing left to drive.
        if (!editor.isVisible())
            return;
        openWithItsTexts = editor.TitleEdit->text() == QString::fromUtf8(entry.Title) &&
                           editor.StreamURLEdit->text() == QString::fromUtf8(entry.StreamURL);
        // Escape closes the editor, so a refused entry ends with Rejected.
        QTest::keyClick(editor.TitleEdit, Qt::Key_Escape);
    });
    const int result = ShowModal();
    if (entry.ErrorKey) {
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(shownText, Text(entry.ErrorKey));
        EXPECT_EQ(shownIcon, QMessageBox::Critical);
        EXPECT_EQ(shownPlace, expectedPlace);
        EXPECT_TRUE(openWithItsTexts);
    } else {
        EXPECT_EQ(result, QDialog::Accepted);
    }
}

// Adding empties both fields and forgets the edited row; editing keeps the fields the list filled.
// The caption names the mode, and the window's texts follow the language and fit their controls.
TEST_F(TUserStationFormTest, ModeAndLanguageSetTheTexts)
{
    // Loads the real language files from the source tree, so captions and widths are measured
    // against actual texts.
    LocalizationManager = std::make_unique<TLumetraLocalizationManager>(
        qEnvironmentVariable("KOLVENA_SOURCE_DIR") + "/resources/Lang");
    LocalizationManager->SetActiveLCID(0);
    // Routes broadcasts such as a language change to the editor so that it retranslates.
    SetBroadcastToFormsHook([this](TMessage& message) { FForm->HandleMessage(message); });
    // The index and title are set as the list sets them before editing; fmEditing must leave them
    // untouched.
    FForm->SetEditingStationIndex(1);
    FForm->TitleEdit->setText("Jazz");
    FForm->SetFormMode(fmEditing);
    EXPECT_EQ(FForm->TitleEdit->text(), "Jazz");
    EXPECT_EQ(FForm->EditingStationIndex(), 1);
    FForm->SetFormMode(fmAdding);
    EXPECT_EQ(FForm->TitleEdit->text(), "");
    EXPECT_EQ(FForm->EditingStationIndex(), -1);
    EXPECT_EQ(FForm->Client->size(), TLumetraUserStationForm::KClientSize);

    // Screenshots for each language are saved here; nothing in the test reads them back.
    const QString outputFolder = QDir::currentPath() + "/output/TLumetraUserStationFormUnitTest";
    QDir().mkpath(outputFolder);
    FForm->show();
    for (const auto& [lcid, name] : {std::pair{0u, "ru"}, std::pair{1033u, "en"}}) {
        SCOPED_TRACE(name);
        LocalizationManager->SetActiveLCID(lcid);
        EXPECT_EQ(FForm->windowTitle(), Text("UserStationForm_Adding_Caption"));
        EXPECT_EQ(FForm->CaptionBar->Caption(), FForm->windowTitle());
        EXPECT_EQ(FForm->CancelButton->text(), Text("CancelButton_Caption"));
        EXPECT_EQ(FForm->NewStationStreamURLLabel->text(), Text("NewStationStreamURLLabel_Caption"));
        for (const QLabel* label : {FForm->NewStationTitleLabel, FForm->NewStationStreamURLLabel}) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            // Each label's right edge stays at least 8 pixels inside the client area.
            EXPECT_LE(label->geometry().right(), FForm->Client->width() - 8);
        }
        for (const QPushButton* button : {FForm->OKButton, FForm->CancelButton})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8);
        FForm->StreamURLEdit->setText("http://radio.example:8000/live");
        FForm->grab().save(outputFolder + "/user-station-form-" + name + ".png");
        // Switching to editing and back checks the editing caption and restores adding mode for
        // the next language.
        FForm->SetFormMode(fmEditing);
        EXPECT_EQ(FForm->windowTitle(), Text("UserStationForm_Editing_Caption"));
        FForm->SetFormMode(fmAdding);
    }
    // The loop ends on LCID 1033, and the button keeps that language's caption.
    EXPECT_EQ(FForm->CancelButton->text(), "Cancel");
    // Clears the hook so later broadcasts do not reach the form that TearDown destroys.
    SetBroadcastToFormsHook(nullptr);
}

} // namespace
