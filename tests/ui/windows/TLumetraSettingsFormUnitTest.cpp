/*
 * Tests the settings window, checking that each setting it edits is stored and put in effect only
 * by the apply button. Each case in the setting table changes one control, and the tests compare a
 * snapshot of the stored settings before and after apply or close. The fixture swaps the folder
 * picker and the lost-changes confirmation for lambdas that record their arguments and return
 * preset answers. A probe window collects the music folder messages, and further tests cover the
 * language list, live re-translation of open windows, an unreadable proxy, the folder picker,
 * returning with the main window and text fitting.
 */
#include "ui/windows/TLumetraSettingsFormUnit.h"

#include <functional>
#include <memory>
#include <ostream>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include "TDialogFormFixture.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "platform/http/TUserProxySettings.h"
#include "platform/registry/TRegistry.h"
#include "platform/shell/TApplicationAutorun.h"
#include "platform/shell/TApplicationVersion.h"
#include "support/TCaseName.h"
#include "ui/windows/TLumetraAboutFormUnit.h"

namespace {

// A window that notes the music folder changes broadcast to every window.
class TMusicFolderProbe : public QWidget, public IMessageHandler
{
public:
    void HandleMessage(TMessage& message) override
    {
        // Only music folder changes are recorded; every other message is ignored.
        if (message.Msg == WM_MUSIC_FOLDER_CHANGED)
            Folders << GetMessageString(message);
    }

    QStringList Folders;
};

// What the settings window edits, as stored and in effect.
struct TSettingsSnapshot
{
    bool IsAutorunEnabled;
    bool AutoPlayOnStartUp;
    bool ShowTrackNotifications;
    QString MusicFolder;
    QString ProxyURL;
    QString ProxyAddress;
    int ProxyPort;
    bool Reconnect;
    int MaxReconnectAttemptsNumber;
    int ActiveLocalizationIndex;
    int ActiveLCID;

    // The defaulted comparison checks every field, so one stray difference fails an EXPECT_EQ on
    // snapshots.
    bool operator==(const TSettingsSnapshot&) const = default;
};

// googletest uses this overload to show both snapshots when a comparison fails.
void PrintTo(const TSettingsSnapshot& s, std::ostream* out)
{
    *out << "{autorun " << s.IsAutorunEnabled << ", auto-play " << s.AutoPlayOnStartUp << ", notifications "
         << s.ShowTrackNotifications << ", music "
         << s.MusicFolder.toStdString() << ", proxy " << s.ProxyURL.toStdString() << " ("
         << s.ProxyAddress.toStdString() << ":" << s.ProxyPort << "), reconnect " << s.Reconnect << " x "
         << s.MaxReconnectAttemptsNumber << ", language " << s.ActiveLocalizationIndex << ", LCID "
         << s.ActiveLCID << "}";
}

// The proxy address and port come from the stored record, while ProxyURL is read on its own, so a
// case can check both agree.
TSettingsSnapshot Snapshot()
{
    TUserProxySettingsRecord proxy;
    TUserProxySettings::Read(proxy);
    return {TApplicationAutorun::IsAutorunEnabled(),
            TLumetraRegistrySettings::AutoPlayOnStartUp(),
            TLumetraRegistrySettings::ShowTrackNotifications(),
            TLumetraRegistrySettings::MusicFolder(),
            TUserProxySettings::ProxyURL(),
            proxy.Address,
            proxy.Port,
            TLumetraRegistrySettings::Reconnect(),
            TLumetraRegistrySettings::MaxReconnectAttemptsNumber(),
            LocalizationManager->ActiveLocalizationIndex(),
            TLumetraRegistrySettings::ActiveLCID()};
}

// The settings window, shown, with the folder picker and the confirmation replaced.
class TSettingsFormFixture : public TDialogFormFixture
{
protected:
    void SetUp() override
    {
        TDialogFormFixture::SetUp();
        TLumetraRegistrySettings::SetMusicFolder(FEnvironment.MusicDir() + "/Kolvena/");
        FForm = std::make_unique<TLumetraSettingsForm>(nullptr);
        // Records each prompt text and answers with FConfirmAnswer, which starts true so closes
        // succeed unless a test refuses.
        FForm->OnConfirmLostChanges = [this](const QString& text) {
            FConfirmations << text;
            return FConfirmAnswer;
        };
        // Returns FChosenFolder, which is empty unless a test sets it; the picker test uses the
        // empty value as a cancelled choice.
        FForm->OnBrowseForFolder = [this](const QString&, const QString& initialFolder) {
            FBrowsedFrom << initialFolder;
            return FChosenFolder;
        };
        FProbe.show();
        FForm->show();
    }

    void TearDown() override
    {
        // The form is destroyed before the base fixture tears down, the reverse of the order SetUp
        // built them in.
        FForm.reset();
        TDialogFormFixture::TearDown();
    }

    TMusicFolderProbe FProbe;
    std::unique_ptr<TLumetraSettingsForm> FForm;
    QStringList FConfirmations;
    bool FConfirmAnswer = true;
    QStringList FBrowsedFrom;
    QString FChosenFolder;
};

const QString KChosenFolder = QStringLiteral("/srv/recordings");

struct TSettingCase
{
    const char* Name;
    // Changes one setting in the window.
    std::function<void(TLumetraSettingsForm&)> Change;
    // The snapshot once that change is applied, made from the one before.
    std::function<void(TSettingsSnapshot&)> Applied;
};

void PrintTo(const TSettingCase& settingCase, std::ostream* out)
{
    *out << settingCase.Name;
}

// Each case moves one setting away from the state SetUp leaves, and its Applied step edits only
// the snapshot fields that change.
const TSettingCase KSettingCases[] = {
    {"AutoPlay", [](TLumetraSettingsForm& form) { form.AutoPlayCheckBox->setChecked(false); },
     [](TSettingsSnapshot& s) { s.AutoPlayOnStartUp = false; }},
    {"Autorun", [](TLumetraSettingsForm& form) { form.AutorunCheckBox->setChecked(true); },
     [](TSettingsSnapshot& s) { s.IsAutorunEnabled = true; }},
    {"TrackNotifications", [](TLumetraSettingsForm& form) { form.ShowTrackNotificationsCheckBox->setChecked(true); },
     [](TSettingsSnapshot& s) { s.ShowTrackNotifications = true; }},
    {"MusicFolder", [](TLumetraSettingsForm& form) { form.MusicFolderEditButtonClick(); },
     [](TSettingsSnapshot& s) { s.MusicFolder = KChosenFolder + "/"; }},
    {"ProxyOn",
     [](TLumetraSettingsForm& form) {
         // The proxy box starts unchecked because SetUp stored a disabled proxy, so checking it
         // plus the new address and port makes the change.
         form.ProxyGroupBox->setChecked(true);
         form.ProxyAddressEdit->setText("proxy.example");
         form.ProxyPortEdit->setText("3128");
     },
     [](TSettingsSnapshot& s) {
         s.ProxyURL = "http://proxy.example:3128";
         s.ProxyAddress = "proxy.example";
         s.ProxyPort = 3128;
     }},
    {"ReconnectOff", [](TLumetraSettingsForm& form) { form.ReconnectGroupBox->setChecked(false); },
     [](TSettingsSnapshot& s) { s.Reconnect = false; }},
    {"ReconnectAttempts", [](TLumetraSettingsForm& form) { form.ReconnectAttempsNumberEdit->setValue(7); },
     [](TSettingsSnapshot& s) { s.MaxReconnectAttemptsNumber = 7; }},
    {"Language", [](TLumetraSettingsForm& form) { form.LocalizationListBox->setCurrentRow(1); },
     [](TSettingsSnapshot& s) {
         // Row 1 is English, whose index is 0, since rows sit one above the index (the built-in
         // language is index -1 at row 0); its LCID is 1033.
         s.ActiveLocalizationIndex = 0;
         s.ActiveLCID = 1033;
     }},
};

class TSettingsFormSettings : public TSettingsFormFixture, public testing::WithParamInterface<TSettingCase>
{
protected:
    void SetUp() override
    {
        // What an earlier apply left: a proxy that is not in use, the built-in language.
        FEnvironmentReady = TUserProxySettings::Write({"proxy.lan", 8080, false});
        // LCID 0 stands for the built-in language, as the language test confirms after switching
        // back.
        TLumetraRegistrySettings::SetActiveLCID(0);
        TSettingsFormFixture::SetUp();
        // Set after the base SetUp, so the MusicFolder case gets a folder instead of a cancelled
        // pick.
        FChosenFolder = KChosenFolder;
    }

    bool FEnvironmentReady = false;
};

TEST_P(TSettingsFormSettings, ApplyStoresTheChangeAndPutsItInEffect)
{
    ASSERT_TRUE(FEnvironmentReady);
    TSettingsSnapshot expected = Snapshot();
    EXPECT_FALSE(FForm->ApplyButton->isEnabled());
    GetParam().Change(*FForm);
    EXPECT_TRUE(FForm->IsSettingsChanged());
    EXPECT_TRUE(FForm->ApplyButton->isEnabled());
    // Changing a control alone must leave every stored value untouched.
    EXPECT_EQ(Snapshot(), expected) << "stored before the apply button";

    QTest::mouseClick(FForm->ApplyButton, Qt::LeftButton);

    // Turns the earlier snapshot into the expected one by applying just this case's change.
    GetParam().Applied(expected);
    EXPECT_EQ(Snapshot(), expected);
    EXPECT_FALSE(FForm->IsSettingsChanged());
    EXPECT_FALSE(FForm->ApplyButton->isEnabled());
    // The recordings list learns of a new music folder, once; nothing else moves it.
    const QStringList moved = std::string(GetParam().Name) == "MusicFolder" ? QStringList{KChosenFolder + "/"} : QStringList{};
    EXPECT_EQ(FProbe.Folders, moved);
    // Closing after the apply asks nothing.
    EXPECT_TRUE(FForm->close());
    EXPECT_TRUE(FConfirmations.isEmpty());
}

TEST_P(TSettingsFormSettings, CloseWithoutApplyStoresNothingAndTheNextShowingForgetsTheChange)
{
    ASSERT_TRUE(FEnvironmentReady);
    const TSettingsSnapshot before = Snapshot();
    GetParam().Change(*FForm);

    // Refused, the window stays with its change; accepted, it closes.
    FConfirmAnswer = false;
    // With the answer false, close is refused and the change stays in the window.
    EXPECT_FALSE(FForm->close());
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->IsSettingsChanged());
    FConfirmAnswer = true;
    EXPECT_TRUE(FForm->close());
    EXPECT_FALSE(FForm->isVisible());
    // One prompt for the refused close and one for the accepted close, both with the lost-changes
    // text.
    EXPECT_EQ(FConfirmations, QStringList(2, LocalizationManager->GetText("LostChanges_Text")));

    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(FProbe.Folders.isEmpty());
    FForm->show();
    EXPECT_FALSE(FForm->IsSettingsChanged());
    // Showing again reloads stored values, so apply is disabled and a click does nothing.
    QTest::mouseClick(FForm->ApplyButton, Qt::LeftButton); // disabled: nothing happens
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(FForm->AutoPlayCheckBox->isChecked(), before.AutoPlayOnStartUp);
    EXPECT_EQ(FForm->MusicFolderEdit->text(), before.MusicFolder);
    // The list row is one above the localization index, so the built-in language, index -1, sits
    // at row 0.
    EXPECT_EQ(FForm->LocalizationListBox->currentRow(), before.ActiveLocalizationIndex + 1);
}

// Runs both parameterized tests once for each entry of the setting table.
INSTANTIATE_TEST_SUITE_P(EachSetting, TSettingsFormSettings, testing::ValuesIn(KSettingCases), TCaseName());

TEST_F(TSettingsFormFixture, TheLanguageListOffersTheBuiltInLanguageFirstAndShowsTheActiveOne)
{
    ASSERT_EQ(FForm->LocalizationListBox->count(), 2);
    EXPECT_EQ(FForm->LocalizationListBox->item(0)->text(), QString::fromUtf8("Русский"));
    EXPECT_EQ(FForm->LocalizationListBox->item(1)->text(), "English");
    for (int row = 0; row < 2; ++row)
        EXPECT_FALSE(FForm->LocalizationListBox->item(row)->icon().isNull()) << "flag of row " << row;
    // With nothing changed, the built-in language at row 0 is active.
    EXPECT_EQ(FForm->LocalizationListBox->currentRow(), 0);

    FForm->close();
    // Changed while the form is closed, so the next show must pick up the new active index: index
    // 0 shows at row 1.
    LocalizationManager->SetActiveLocalizationIndex(0);
    FForm->show();
    EXPECT_EQ(FForm->LocalizationListBox->currentRow(), 1);
}

// Every open window re-reads its texts the moment the language is applied, and back.
TEST_F(TSettingsFormFixture, AppliedLanguageChangesEveryOpenWindowAtOnceAndBack)
{
    TLumetraAboutForm about;
    about.show();
    // Texts in the built-in language are taken first to compare against after switching back.
    const QString russianCaption = FForm->Caption();
    const QString russianAboutCaption = about.Caption();
    const QString russianSection = FForm->SectionListBox->item(1)->text();

    FForm->LocalizationListBox->setCurrentRow(1);
    // Selecting a row changes nothing until ApplySettings runs.
    EXPECT_EQ(FForm->Caption(), russianCaption) << "changed before the apply button";
    FForm->ApplySettings();

    EXPECT_EQ(FForm->Caption(), "Kolvena settings");
    EXPECT_EQ(FForm->SectionListBox->item(1)->text(), "Internet connection");
    EXPECT_EQ(FForm->AutorunCheckBox->text(), "Start the program when I log in");
    EXPECT_EQ(FForm->ApplyButton->text(), "Apply");
    EXPECT_EQ(about.Caption(), "About");
    // The third line of the about text carries the version, re-read in English.
    EXPECT_EQ(about.AboutLines().value(2), "    version " + GetApplicationVersion().ToString());
    // Applying English stores its LCID, 1033.
    EXPECT_EQ(TLumetraRegistrySettings::ActiveLCID(), 1033);

    FForm->LocalizationListBox->setCurrentRow(0);
    FForm->ApplySettings();

    EXPECT_EQ(FForm->Caption(), russianCaption);
    EXPECT_EQ(FForm->SectionListBox->item(1)->text(), russianSection);
    EXPECT_EQ(about.Caption(), russianAboutCaption);
    EXPECT_EQ(TLumetraRegistrySettings::ActiveLCID(), 0);
}

// A stored proxy that cannot be read is neither shown nor overwritten by an apply.
TEST_F(TSettingsFormFixture, AnUnreadableProxyIsDisabledAndKept)
{
    FForm->close();
    TRegistry registry;
    // The proxy value is written as an integer rather than text, the unreadable form this test
    // relies on.
    ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", true));
    registry.WriteInteger("ProxyServer", 42);
    FForm->show();

    EXPECT_FALSE(FForm->ProxyGroupBox->isEnabled());
    // A toggle gives the apply something to store, so the proxy value would be rewritten if it
    // were not kept.
    FForm->AutoPlayCheckBox->toggle();
    FForm->ApplySettings();

    // Both type and value must survive the apply.
    EXPECT_EQ(registry.GetDataType("ProxyServer"), TRegDataType::rdInteger);
    EXPECT_EQ(registry.ReadInteger("ProxyServer"), 42);
}

// The picker opens on the music folder, or on its nearest existing parent before the first recording
// made it; cancelled, it changes nothing.
TEST_F(TSettingsFormFixture, TheFolderPickerOpensNearTheFolderAndCancelledChangesNothing)
{
    const QString folder = FForm->MusicFolderEdit->text();
    FChosenFolder.clear();
    // Only the music directory exists at first, so the first pick should open there, the nearest
    // existing parent.
    ASSERT_TRUE(QDir().mkpath(FEnvironment.MusicDir()));
    FForm->MusicFolderEditButtonClick();
    // Once the folder exists, the second pick opens on it with the trailing slash removed by
    // cleanPath.
    ASSERT_TRUE(QDir().mkpath(folder));
    FForm->MusicFolderEditButtonClick();

    EXPECT_EQ(FBrowsedFrom, QStringList({FEnvironment.MusicDir(), QDir::cleanPath(folder)}));
    EXPECT_EQ(FForm->MusicFolderEdit->text(), folder);
    EXPECT_FALSE(FForm->IsSettingsChanged());
}

// Hidden and shown again with the main window, the window keeps what was not applied yet; opened
// again by the person, it shows the stored settings.
TEST_F(TSettingsFormFixture, ReturnWithTheMainWindowKeepsUnappliedChanges)
{
    // With ShowWithMainForm set, the hide and show keep the unapplied value 9 and the enabled
    // apply button.
    FForm->ReconnectAttempsNumberEdit->setValue(9);
    FForm->ShowWithMainForm = true;
    FForm->hide();
    FForm->show();
    FForm->ShowWithMainForm = false;
    EXPECT_EQ(FForm->ReconnectAttempsNumberEdit->value(), 9);
    EXPECT_TRUE(FForm->ApplyButton->isEnabled());

    // Without the flag, showing again reloads the stored attempts number and disables apply.
    FForm->hide();
    FForm->show();
    EXPECT_EQ(FForm->ReconnectAttempsNumberEdit->value(), TLumetraRegistrySettings::MaxReconnectAttemptsNumber());
    EXPECT_FALSE(FForm->ApplyButton->isEnabled());
}

// Each section in each language: no text is cut off by its control.
TEST_F(TSettingsFormFixture, EveryTextFitsItsControlInBothLanguages)
{
    // Index -1 is the built-in language and 0 is English.
    for (const int language : {-1, 0}) {
        LocalizationManager->SetActiveLocalizationIndex(language);
        for (int section = 0; section < FForm->PageControl->count(); ++section) {
            // Each section is selected so its controls are laid out before TextsThatDoNotFit
            // checks them; any clipped text appears joined in the failure.
            FForm->SelectSection(section);
            EXPECT_EQ(TextsThatDoNotFit(*FForm).join(" | ").toStdString(), "")
                << "language " << language << ", section " << section;
        }
    }
}

} // namespace
