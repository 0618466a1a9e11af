#pragma once

#include <functional>

#include "ui/windows/TLumetraDialogFormUnit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TLumetraMasterForm;

// The settings window: three sections chosen in a list on the left (main settings: auto-play, start
// at log-in, notifications of track changes, music folder; internet connection: the proxy, reconnection; interface language).
// Nothing takes effect before the apply button: every showing of the window (except its return with
// the main window) loads the stored settings into the controls, and closing with changes not applied
// asks whether to drop them. Applying stores each setting, moves the music folder
// (WM_MUSIC_FOLDER_CHANGED to every window when it changed) and switches the language, which makes
// every open window re-read its texts at once. User-interface thread only.
class TLumetraSettingsForm : public TLumetraDialogForm
{
    Q_OBJECT
public:
    // Pages by index, in the order of the section list.
    enum TPageIndex
    {
        piMainSettings = 0,
        piInternetConnection = 1,
        piInterfaceLanguage = 2,
    };

    // The master form's skinned message box asks before unapplied changes are dropped.
    explicit TLumetraSettingsForm(TLumetraMasterForm* masterForm, QWidget* parent = nullptr);

    void HandleMessage(TMessage& message) override;

    bool IsSettingsChanged() const { return FIsSettingsChanged; }
    void ApplySettings();
    // Selects a section and shows its page.
    void SelectSection(int index);

    // The folder picker, opened on the given folder; returns the chosen folder or an empty string.
    // The desktop's picker unless a test replaces it.
    std::function<QString(const QString& title, const QString& initialFolder)> OnBrowseForFolder;
    // Asks whether changes may be dropped; true drops them. The skinned message box unless a test
    // replaces it.
    std::function<bool(const QString& text)> OnConfirmLostChanges;

    QListWidget* SectionListBox;
    QStackedWidget* PageControl;
    QGroupBox* AutomationGroupBox;
    QCheckBox* AutoPlayCheckBox;
    QCheckBox* AutorunCheckBox;
    QCheckBox* ShowTrackNotificationsCheckBox;
    QGroupBox* MusicFolderGroupBox;
    QLineEdit* MusicFolderEdit;
    QGroupBox* ProxyGroupBox;
    QLabel* ProxyAddressLabel;
    QLineEdit* ProxyAddressEdit;
    QLabel* ProxyPortLabel;
    QLineEdit* ProxyPortEdit;
    QLabel* ProxyCautionLabel;
    QGroupBox* ReconnectGroupBox;
    QLabel* ReconnectAttempsNumberLabel;
    QSpinBox* ReconnectAttempsNumberEdit;
    QGroupBox* InterfaceLanguageGroupBox;
    // Row 0 is the built-in language, then the loaded languages in the manager's order.
    QListWidget* LocalizationListBox;
    QPushButton* ApplyButton;
    QPushButton* CloseButton;

    // Shows the folder picker and takes the chosen folder (ending with "/") into the edit.
    void MusicFolderEditButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMainSettingsPage(QWidget* page);
    void CreateInternetConnectionPage(QWidget* page);
    void CreateInterfaceLanguagePage(QWidget* page);
    void FillLocalizationListBox();
    void ConnectChangeEvents();
    void LoadSettings();
    void OnSettingChange();
    void SetSettingsChanged(bool isChanged);
    void LanguageChanged();

    TLumetraMasterForm* FMasterForm;
    bool FIsSettingsChanged = false;
};
