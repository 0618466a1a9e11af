/*
 * Builds the settings window in code: a section list on the left drives a stacked widget of three
 * pages, with an apply and a close button below. The constructor creates the pages, fills the
 * language list, connects every setting control's change signal to one handler, sets the texts and
 * then clears the changed flag, so the window starts with Apply disabled. Showing the window loads
 * the stored values into the controls, and ApplySettings writes them back to autorun, the registry
 * settings, the proxy settings and the localization manager. The changed flag controls both the
 * apply button and the confirmation asked on close.
 */
#include "ui/windows/TLumetraSettingsFormUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>

#include "core/LumetraMessages.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/http/TUserProxySettings.h"
#include "platform/shell/TApplicationAutorun.h"
#include "platform/shell/TShellFolders.h"
#include "platform/skin/TSkinDataName.h"
#include "ui/TLumetraMasterFormUnit.h"

// Warnings from applying settings are logged under this category.
Q_LOGGING_CATEGORY(lcSettingsForm, "kolvena.settingsform")

namespace {

// The client area that the fixed geometries below are laid out in; the list, the page area and the
// buttons all fit inside 533 by 286.
constexpr QSize KClientSize(533, 286);
constexpr QSize KFlagSize(20, 14);
// Upper bound of the reconnect spin edit; with its lower bound of 0 the edit offers eleven values.
constexpr int KMaxReconnectAttempts = 10;
// The built-in texts are Russian; their row names the language in its own words.
const QString KBuiltInLanguageName = QString::fromUtf8("Русский");

// Looks up a translated text by its key in the localization manager.
QString Text(const char* key)
{
    return LocalizationManager->GetText(QString::fromLatin1(key));
}

// Sets the skin name and returns the same widget, so a widget can be created and skinned inside
// one member initializer.
template <typename TWidget>
TWidget* Skinned(TWidget* widget, const char* skinDataName)
{
    SetSkinDataName(widget, QString::fromLatin1(skinDataName));
    return widget;
}

// The flag of the built-in language: white, blue and red stripes.
QPixmap BuiltInLanguageFlag()
{
    QPixmap flag(KFlagSize);
    QPainter painter(&flag);
    // Integer division: with a 14-pixel height each stripe is 4 pixels and the bottom one takes
    // the remaining 14 - 8 = 6, so no row is left unpainted.
    const int stripe = KFlagSize.height() / 3;
    painter.fillRect(0, 0, KFlagSize.width(), stripe, QColor(0xff, 0xff, 0xff));
    painter.fillRect(0, stripe, KFlagSize.width(), stripe, QColor(0x00, 0x39, 0xa6));
    painter.fillRect(0, 2 * stripe, KFlagSize.width(), KFlagSize.height() - 2 * stripe, QColor(0xd5, 0x2b, 0x1e));
    return flag;
}

// Only a TLumetraLocalization carries a flag; for any other localization, or PNG data that fails
// to load, the pixmap stays null and the row gets an empty icon.
QPixmap FlagOf(const TLocalization& localization)
{
    QPixmap flag;
    if (const auto* language = dynamic_cast<const TLumetraLocalization*>(&localization))
        flag.loadFromData(language->FlagPNG(), "PNG");
    return flag;
}

// The folder, or its nearest parent that exists while it does not exist itself (a music folder is
// made at the first recording), so that the picker opens near it.
QString ExistingFolderOrParent(const QString& folder)
{
    // Example: a missing "/home/u/Music/New" under an existing "/home/u/Music" yields
    // "/home/u/Music". An empty folder stays empty, and the loop never runs.
    QString path = QDir::cleanPath(folder);
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString parent = QFileInfo(path).path();
        // At the top ("/" or ".") the path is its own parent; stopping there keeps the loop from
        // spinning when nothing on the way exists.
        if (parent == path)
            break;
        path = parent;
    }
    return path;
}

// The music folder's new value goes to every window; the recorded files list follows it.
void BroadcastMusicFolderChanged(const QString& folder)
{
    // The message carries a pointer into this local string, which lives only until the function
    // returns, so receivers have to copy the text during the broadcast call.
    const std::u16string text = folder.toStdU16String();
    TMessage message{WM_MUSIC_FOLDER_CHANGED, 0, reinterpret_cast<LPARAM>(text.c_str()), 0};
    BroadcastToForms(message);
}

} // namespace

TLumetraSettingsForm::TLumetraSettingsForm(TLumetraMasterForm* masterForm, QWidget* parent)
    : TLumetraDialogForm(QStringLiteral("LumetraSettingsForm"), KClientSize, parent),
      SectionListBox(Skinned(new QListWidget(Client()), "listbox")), PageControl(new QStackedWidget(Client())),
      ApplyButton(Skinned(new QPushButton(Client()), "button")),
      CloseButton(Skinned(new QPushButton(Client()), "button")), FMasterForm(masterForm)
{
    // The desktop picker gets this window as its parent.
    OnBrowseForFolder = [this](const QString& title, const QString& initialFolder) {
        return BrowseForFolder(title, initialFolder, this);
    };
    // Only an Ok answer lets the changes go; any other answer keeps the window open.
    OnConfirmLostChanges = [this](const QString& text) {
        return FMasterForm->MessageDialog(QMessageBox::Question,
                                          FMasterForm->ResourceString(QStringLiteral("MSG_CAP_CONFIRM")), text,
                                          QMessageBox::Ok | QMessageBox::Cancel, this) == QMessageBox::Ok;
    };

    SectionListBox->setGeometry(5, 5, 169, 241);
    // One empty row per page; LanguageChanged sets their texts.
    SectionListBox->addItems({QString(), QString(), QString()});
    connect(SectionListBox, &QListWidget::currentRowChanged, this, &TLumetraSettingsForm::SelectSection);
    PageControl->setGeometry(181, 5, 347, 241);
    // Pages are added in TPageIndex order, so each widget(pi...) lookup below hands every builder
    // its own page.
    for (int index = 0; index < 3; ++index)
        PageControl->addWidget(new QWidget(PageControl));
    CreateMainSettingsPage(PageControl->widget(piMainSettings));
    CreateInternetConnectionPage(PageControl->widget(piInternetConnection));
    CreateInterfaceLanguagePage(PageControl->widget(piInterfaceLanguage));
    ApplyButton->setGeometry(371, 253, 75, 25);
    connect(ApplyButton, &QPushButton::clicked, this, &TLumetraSettingsForm::ApplySettings);
    CloseButton->setGeometry(452, 253, 75, 25);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    // The sections and pages must exist before this; row 0 becomes current, which also switches
    // the stack.
    SelectSection(piMainSettings);
    // The change signals are connected only after the list is filled, so the filling does not
    // count as a user change; the final SetSettingsChanged(false) still clears the flag and
    // disables Apply.
    FillLocalizationListBox();
    ConnectChangeEvents();
    // A language-change message sets every caption in the active language, the same path a later
    // language switch takes.
    TMessage message{WM_LANGUAGE_CHANGED, 0, 0, 0};
    HandleMessage(message);
    SetSettingsChanged(false);
}

void TLumetraSettingsForm::CreateMainSettingsPage(QWidget* page)
{
    AutomationGroupBox = Skinned(new QGroupBox(page), "groupbox");
    AutomationGroupBox->setGeometry(0, 0, 347, 103);
    AutoPlayCheckBox = Skinned(new QCheckBox(AutomationGroupBox), "checkbox");
    AutoPlayCheckBox->setGeometry(10, 22, 327, 20);
    AutorunCheckBox = Skinned(new QCheckBox(AutomationGroupBox), "checkbox");
    AutorunCheckBox->setGeometry(10, 47, 327, 20);
    ShowTrackNotificationsCheckBox = Skinned(new QCheckBox(AutomationGroupBox), "checkbox");
    ShowTrackNotificationsCheckBox->setGeometry(10, 72, 327, 20);

    MusicFolderGroupBox = Skinned(new QGroupBox(page), "groupbox");
    MusicFolderGroupBox->setGeometry(0, 111, 347, 60);
    MusicFolderEdit = Skinned(new QLineEdit(MusicFolderGroupBox), "buttonedit");
    MusicFolderEdit->setGeometry(10, 26, 327, 22);
    // Read-only, so the folder changes only through the picker action.
    MusicFolderEdit->setReadOnly(true);
    QAction* browse = MusicFolderEdit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon),
                                                 QLineEdit::TrailingPosition);
    connect(browse, &QAction::triggered, this, &TLumetraSettingsForm::MusicFolderEditButtonClick);
}

void TLumetraSettingsForm::CreateInternetConnectionPage(QWidget* page)
{
    ProxyGroupBox = Skinned(new QGroupBox(page), "groupbox");
    ProxyGroupBox->setGeometry(0, 0, 347, 84);
    // The check state is the proxy's enabled flag, and unchecking a checkable group box disables
    // the edits inside it.
    ProxyGroupBox->setCheckable(true);
    ProxyAddressLabel = new QLabel(ProxyGroupBox);
    ProxyAddressLabel->setGeometry(10, 26, 60, 20);
    ProxyAddressEdit = Skinned(new QLineEdit(ProxyGroupBox), "edit");
    ProxyAddressEdit->setGeometry(75, 25, 262, 22);
    // A host name or address: a port, a path or credentials have no place in it.
    ProxyAddressEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"([^\s:/@]*)")), ProxyAddressEdit));
    ProxyPortLabel = new QLabel(ProxyGroupBox);
    ProxyPortLabel->setGeometry(10, 53, 60, 20);
    ProxyPortEdit = Skinned(new QLineEdit(ProxyGroupBox), "edit");
    ProxyPortEdit->setGeometry(75, 52, 70, 22);
    // Accepts 0 to 65535; an empty field can remain and is stored as port 0, because toInt of
    // non-numeric text gives 0.
    ProxyPortEdit->setValidator(new QIntValidator(0, 65535, ProxyPortEdit));

    ProxyCautionLabel = new QLabel(page);
    ProxyCautionLabel->setGeometry(4, 88, 339, 34);
    ProxyCautionLabel->setMaximumHeight(52);
    ProxyCautionLabel->setWordWrap(true);
    ProxyCautionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ReconnectGroupBox = Skinned(new QGroupBox(page), "groupbox");
    ReconnectGroupBox->setGeometry(0, 128, 347, 66);
    // The check state is the reconnect setting; unchecking it disables the attempt spin edit.
    ReconnectGroupBox->setCheckable(true);
    // Two lines: the Russian text is longer than one line beside the spin edit.
    ReconnectAttempsNumberLabel = new QLabel(ReconnectGroupBox);
    ReconnectAttempsNumberLabel->setGeometry(10, 23, 264, 34);
    ReconnectAttempsNumberLabel->setWordWrap(true);
    ReconnectAttempsNumberEdit = Skinned(new QSpinBox(ReconnectGroupBox), "spinedit");
    ReconnectAttempsNumberEdit->setGeometry(282, 29, 55, 22);
    ReconnectAttempsNumberEdit->setRange(0, KMaxReconnectAttempts);
    ReconnectAttempsNumberEdit->setSingleStep(1);
}

void TLumetraSettingsForm::CreateInterfaceLanguagePage(QWidget* page)
{
    InterfaceLanguageGroupBox = Skinned(new QGroupBox(page), "groupbox");
    InterfaceLanguageGroupBox->setGeometry(0, 0, 347, 241);
    LocalizationListBox = Skinned(new QListWidget(InterfaceLanguageGroupBox), "langList");
    LocalizationListBox->setGeometry(10, 24, 327, 207);
    // Icons are drawn at the flag size, so the 20 by 14 flags are not scaled.
    LocalizationListBox->setIconSize(KFlagSize);
}

// The languages do not change while the program runs: the list is filled once.
void TLumetraSettingsForm::FillLocalizationListBox()
{
    // Row 0 is the built-in language; the manager's localization at index i lands on row i + 1,
    // which LoadSettings and ApplySettings rely on.
    LocalizationListBox->addItem(new QListWidgetItem(QIcon(BuiltInLanguageFlag()), KBuiltInLanguageName));
    for (int index = 0; index < LocalizationManager->Count(); ++index) {
        const TLocalization& language = LocalizationManager->Localizations(index);
        LocalizationListBox->addItem(new QListWidgetItem(QIcon(FlagOf(language)), language.DisplayedName()));
    }
}

void TLumetraSettingsForm::ConnectChangeEvents()
{
    // Every control that holds a setting feeds the same handler; a control that is not connected
    // here never enables Apply.
    for (QCheckBox* box : {AutoPlayCheckBox, AutorunCheckBox, ShowTrackNotificationsCheckBox})
        connect(box, &QCheckBox::toggled, this, &TLumetraSettingsForm::OnSettingChange);
    for (QGroupBox* box : {ProxyGroupBox, ReconnectGroupBox})
        connect(box, &QGroupBox::toggled, this, &TLumetraSettingsForm::OnSettingChange);
    for (QLineEdit* edit : {MusicFolderEdit, ProxyAddressEdit, ProxyPortEdit})
        connect(edit, &QLineEdit::textChanged, this, &TLumetraSettingsForm::OnSettingChange);
    connect(ReconnectAttempsNumberEdit, &QSpinBox::valueChanged, this, &TLumetraSettingsForm::OnSettingChange);
    connect(LocalizationListBox, &QListWidget::currentRowChanged, this, &TLumetraSettingsForm::OnSettingChange);
}

void TLumetraSettingsForm::SelectSection(int index)
{
    // Rows out of range, such as -1 when the list has no current row, are ignored.
    if (index < 0 || index >= PageControl->count())
        return;
    // Setting the row emits currentRowChanged back into this method; the nested call sets the same
    // row and index again and goes no further.
    SectionListBox->setCurrentRow(index);
    PageControl->setCurrentIndex(index);
}

void TLumetraSettingsForm::LoadSettings()
{
    // Autorun is read from the autorun entry itself, not from the registry settings.
    AutorunCheckBox->setChecked(TApplicationAutorun::IsAutorunEnabled());
    AutoPlayCheckBox->setChecked(TLumetraRegistrySettings::AutoPlayOnStartUp());
    ShowTrackNotificationsCheckBox->setChecked(TLumetraRegistrySettings::ShowTrackNotifications());
    MusicFolderEdit->setText(TLumetraRegistrySettings::MusicFolder());
    TUserProxySettingsRecord proxy;
    // When the proxy cannot be read, its group box is disabled and its edits keep whatever they
    // held.
    const bool isProxyRead = TUserProxySettings::Read(proxy);
    ProxyGroupBox->setEnabled(isProxyRead);
    if (isProxyRead) {
        ProxyGroupBox->setChecked(proxy.IsEnabled);
        ProxyAddressEdit->setText(proxy.Address);
        ProxyPortEdit->setText(QString::number(proxy.Port));
    }
    ReconnectGroupBox->setChecked(TLumetraRegistrySettings::Reconnect());
    ReconnectAttempsNumberEdit->setValue(TLumetraRegistrySettings::MaxReconnectAttemptsNumber());
    // The manager's index is shifted by one to skip the built-in row; an index of -1 selects row
    // 0.
    LocalizationListBox->setCurrentRow(LocalizationManager->ActiveLocalizationIndex() + 1);
    // Filling the controls fired their change signals; clearing the flag here makes the loaded
    // state the unchanged one.
    SetSettingsChanged(false);
}

void TLumetraSettingsForm::ApplySettings()
{
    // A failed autorun change is only logged; the remaining settings are still stored.
    if (!TApplicationAutorun::SetAutorunEnabled(AutorunCheckBox->isChecked(), TShellFolders::GetExecutablePath()))
        qCWarning(lcSettingsForm).noquote() << "The autostart entry could not be changed:"
                                            << TApplicationAutorun::AutorunFilePath();
    TLumetraRegistrySettings::SetAutoPlayOnStartUp(AutoPlayCheckBox->isChecked());
    TLumetraRegistrySettings::SetShowTrackNotifications(ShowTrackNotificationsCheckBox->isChecked());
    const QString musicFolder = MusicFolderEdit->text();
    // Because of this comparison, other windows hear about the folder only when it really changed.
    if (musicFolder != TLumetraRegistrySettings::MusicFolder()) {
        TLumetraRegistrySettings::SetMusicFolder(musicFolder);
        BroadcastMusicFolderChanged(musicFolder);
    }
    // A proxy that could not be read is not overwritten with what the window did not load.
    if (ProxyGroupBox->isEnabled() &&
        !TUserProxySettings::Write({ProxyAddressEdit->text(), ProxyPortEdit->text().toInt(), ProxyGroupBox->isChecked()}))
        qCWarning(lcSettingsForm) << "The proxy settings could not be stored";
    TLumetraRegistrySettings::SetReconnect(ReconnectGroupBox->isChecked());
    TLumetraRegistrySettings::SetMaxReconnectAttemptsNumber(ReconnectAttempsNumberEdit->value());
    // The inverse of LoadSettings: row 0 gives index -1 and row 3 gives 2. No current row (-1) is
    // clamped to 0 and also gives -1.
    LocalizationManager->SetActiveLocalizationIndex(std::max(LocalizationListBox->currentRow(), 0) - 1);
    // The LCID is read from the manager after the switch, so the stored value matches the language
    // that is now active.
    TLumetraRegistrySettings::SetActiveLCID(static_cast<std::int32_t>(LocalizationManager->ActiveLCID()));
    SetSettingsChanged(false);
}

void TLumetraSettingsForm::MusicFolderEditButtonClick()
{
    const QString folder =
        OnBrowseForFolder(Text("ChooseMusicFolder_Text"), ExistingFolderOrParent(MusicFolderEdit->text()));
    // An empty result means the picker was cancelled, and the edit keeps its value. Example:
    // "D:/Music" becomes "D:/Music/", while "D:/Music/" stays as it is.
    if (!folder.isEmpty())
        MusicFolderEdit->setText(folder.endsWith(u'/') ? folder : folder + u'/');
}

void TLumetraSettingsForm::OnSettingChange()
{
    SetSettingsChanged(true);
}

void TLumetraSettingsForm::SetSettingsChanged(bool isChanged)
{
    // The flag and the apply button's enabled state always change together.
    FIsSettingsChanged = isChanged;
    ApplyButton->setEnabled(isChanged);
}

// Shown by the person, the window shows the stored settings; shown again with the main window, it
// keeps what it held.
void TLumetraSettingsForm::showEvent(QShowEvent* event)
{
    TLumetraDialogForm::showEvent(event);
    // LoadSettings overwrites any unapplied edits and clears the changed flag.
    if (!event->spontaneous() && !ShowWithMainForm)
        LoadSettings();
}

void TLumetraSettingsForm::closeEvent(QCloseEvent* event)
{
    // Without unapplied changes the window closes without asking; a refusal ignores the event, so
    // the window stays open.
    if (FIsSettingsChanged && !OnConfirmLostChanges(Text("LostChanges_Text"))) {
        event->ignore();
        return;
    }
    event->accept();
}

void TLumetraSettingsForm::HandleMessage(TMessage& message)
{
    // Other messages are ignored.
    if (message.Msg == WM_LANGUAGE_CHANGED)
        LanguageChanged();
}

void TLumetraSettingsForm::LanguageChanged()
{
    SetCaption(Text("SettingsForm_Caption"));
    ApplyButton->setText(Text("ApplyButton_Caption"));
    CloseButton->setText(Text("CloseButton_Caption"));
    const char* const sectionKeys[] = {"MainSettings_ListBoxItem", "InternetConnection_ListBoxItem",
                                       "InterfaceLanguage_ListBoxItem"};
    // Each row is an index into sectionKeys, which has exactly three keys; a fourth section needs
    // a fourth key.
    for (int row = 0; row < SectionListBox->count(); ++row)
        SectionListBox->item(row)->setText(Text(sectionKeys[row]));
    AutomationGroupBox->setTitle(Text("AutomationGroupBox_Caption"));
    AutorunCheckBox->setText(Text("AutorunCheckBox_Caption"));
    AutoPlayCheckBox->setText(Text("AutoPlayCheckBox_Caption"));
    ShowTrackNotificationsCheckBox->setText(Text("ShowTrackNotificationsCheckBox_Caption"));
    MusicFolderGroupBox->setTitle(Text("MusicFolderGroupBox_Caption"));
    ProxyGroupBox->setTitle(Text("ProxyGroupBox_Caption"));
    ReconnectGroupBox->setTitle(Text("ReconnectGroupBox_Caption"));
    InterfaceLanguageGroupBox->setTitle(Text("InterfaceLanguageGroupBox_Caption"));
    ProxyCautionLabel->setText(Text("ProxyCautionLabel_Caption"));
    ReconnectAttempsNumberLabel->setText(Text("ReconnectAttempsNumberLabel_Caption"));
    for (const auto& [label, key] : {std::pair{ProxyAddressLabel, "ProxyAddressLabel_Caption"},
                                     std::pair{ProxyPortLabel, "ProxyPortLabel_Caption"}}) {
        // The label keeps the elided text that fits its 60-pixel width, and the tooltip shows the
        // whole translation.
        label->setText(FitTextWithEllipsis(*label, Text(key)));
        label->setToolTip(Text(key));
    }
}
