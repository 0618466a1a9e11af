/*
 * Builds the main window's widgets, pop-up menus, tray icon and lists, and stores each created
 * object in a field of the form so later steps can use what earlier ones made. Helpers in the
 * anonymous namespace each build one group. Every control gets its skin-data name, geometry from
 * the constants here, and signal connections to handler methods of the form through lambdas that
 * capture it. InitializeInterface calls the helpers in dependency order: menus before the tray
 * icon that shows one, panels before their children, and the title edit and filter boxes before
 * the lists that take them.
 */
#include "ui/windows/InitializeInterfaceUnit.h"

#include <limits>

#include <QActionGroup>
#include <QFrame>
#include <QKeySequence>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSizeGrip>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinPictures.h"
#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraFilesDataUnit.h"
#include "core/TLumetraRegistrySettingsUnit.h"
#include "catalogue/TLumetraUserStationsDataUnit.h"
#include "ui/controls/TLumetraTrayIconUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TFileListBoxUnit.h"
#include "ui/lists/TLumetraHistoryListPanelUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TLumetraListPanelUnit.h"
#include "ui/lists/TLumetraUserStationsListBoxUnit.h"
#include "ui/windows/TLumetraMainFormUnit.h"
#include "ui/windows/TOwnerDrawPageControlUnit.h"
#include "ui/windows/TSkinCaptionBarUnit.h"
#include "ui/windows/TSkinSpeedButtonUnit.h"

namespace {

constexpr int KTopPanelHeight = 35;
constexpr int KBottomPanelHeight = 59;
constexpr int KTabHeight = 26;
constexpr int KComboWidth = 113;
constexpr int KComboHeight = 19;
constexpr int KComboGap = 6;
constexpr int KEditHeight = 19;
constexpr int KFrameMargin = 3;
constexpr int KGaugeWidth = 87;
// Rows are 45 pixels high, and the lists' scroll buttons move by the same amount, which is one row
// per step.
constexpr int KItemHeight = 45;
constexpr int KScrollBarPadding = 5;
// The right edge of the filter boxes' row and of the title edit.
constexpr int KFilterRowRight = KComboGap + 3 * KComboWidth + 2 * KComboGap;

// Every menu item carries its field's name; the lists find the items of the shared list menu by it.
QAction* Named(QAction* item, const char* name)
{
    // The object name is the only tag set here; texts are filled in elsewhere.
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* AddItem(QMenu* menu, bool isRadio, const std::function<void()>& onClick)
{
    // Callers here pass an empty onClick, so CreateMenuItem makes no connection and each caller
    // connects the trigger itself with the item in hand.
    QAction* item = CreateMenuItem(menu, isRadio, onClick);
    menu->addAction(item);
    return item;
}

QAction* AddDivider(QMenu* menu)
{
    QAction* divider = CreateMenuDivider(menu);
    menu->addAction(divider);
    return divider;
}

// The sleep timer's submenu of the system menu: off (checked at first) and four durations.
void CreateSleepTimerMenu(TLumetraMainForm& form)
{
    auto* menu = new QMenu(form.SystemMenu);
    form.SleepTimerMenu = menu;
    // addMenu returns the action that opens the submenu; it is named so it can be found like the
    // other items.
    form.SleepTimerMenuItem = Named(form.SystemMenu->addMenu(menu), "SleepTimerMenuItem");
    form.SleepTimerActionGroup = new QActionGroup(menu);
    auto item = [&form, menu](int minutes, const char* name) {
        QAction* created = Named(AddItem(menu, true, {}), name);
        // The duration in minutes rides on the item as data, and 0 means off, so the click handler
        // can read it from the action it receives.
        created->setData(minutes);
        // The action group makes the five checkable items exclusive, so checking one unchecks the
        // rest.
        form.SleepTimerActionGroup->addAction(created);
        QObject::connect(created, &QAction::triggered, &form,
                         [&form, created] { form.SleepTimerMenuItemClick(created); });
        return created;
    };
    form.SleepTimerOffMenuItem = item(0, "SleepTimerOffMenuItem");
    form.SleepTimer15MenuItem = item(15, "SleepTimer15MenuItem");
    form.SleepTimer30MenuItem = item(30, "SleepTimer30MenuItem");
    form.SleepTimer60MenuItem = item(60, "SleepTimer60MenuItem");
    form.SleepTimer90MenuItem = item(90, "SleepTimer90MenuItem");
    // Set after all items are in the group, so exactly one item is checked from the start.
    form.SleepTimerOffMenuItem->setChecked(true);
}

void CreateSystemMenu(TLumetraMainForm& form)
{
    auto* menu = new QMenu(&form);
    form.SystemMenu = menu;
    // The handler runs just before each display, so it can update item states before the menu is
    // seen.
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form] { form.SystemMenuPopupEvent(); });
    // isRadio makes the item checkable; of these items only the database update item passes true.
    auto item = [&form, menu](bool isRadio) {
        QAction* created = AddItem(menu, isRadio, {});
        QObject::connect(created, &QAction::triggered, &form,
                         [&form, created] { form.SystemMenuItemClickEvent(created); });
        return created;
    };
    form.ShowMainFormMenuItem = Named(item(false), "ShowMainFormMenuItem");
    form.HideMainFormMenuItem = Named(item(false), "HideMainFormMenuItem");
    form.SystemMenuDivider1MenuItem = Named(AddDivider(menu), "SystemMenuDivider1MenuItem");
    form.UpdateMenuItem = Named(item(false), "UpdateMenuItem");
    form.SystemMenuDivider2MenuItem = Named(AddDivider(menu), "SystemMenuDivider2MenuItem");
    form.UpdateDBMenuItem = Named(item(true), "UpdateDBMenuItem");
    form.SystemMenuDivider5MenuItem = Named(AddDivider(menu), "SystemMenuDivider5MenuItem");
    form.OptionsMenuItem = Named(item(false), "OptionsMenuItem");
    form.MusicFolderMenuItem = Named(item(false), "MusicFolderMenuItem");
    form.SystemMenuDivider3MenuItem = Named(AddDivider(menu), "SystemMenuDivider3MenuItem");
    form.AboutLumetraMenuItem = Named(item(false), "AboutLumetraMenuItem");
    // Below the items of the menu's original order, so that they keep their places; "Quit" stays last.
    CreateSleepTimerMenu(form);
    form.SystemMenuDivider4MenuItem = Named(AddDivider(menu), "SystemMenuDivider4MenuItem");
    form.CloseMenuItem = Named(item(false), "CloseMenuItem");
    // Alt+F4 is set as a shortcut on the item.
    form.CloseMenuItem->setShortcut(QKeySequence(QStringLiteral("ALT+F4")));
    // The shortcut answers while the window has the focus, also when the menu is closed.
    form.addAction(form.CloseMenuItem);
}

void CreateListBoxPopupMenu(TLumetraMainForm& form)
{
    auto* menu = new QMenu(&form);
    form.ListBoxPopupMenu = menu;
    // As with the system menu, the form adjusts which items apply just before the menu opens.
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form] { form.ListBoxPopupMenuPopupEvent(); });
    auto item = [&form, menu] {
        QAction* created = AddItem(menu, false, {});
        QObject::connect(created, &QAction::triggered, &form,
                         [&form, created] { form.ListBoxPopupMenuItemClickEvent(created); });
        return created;
    };
    // All items share one click handler, which tells them apart by the action passed in.
    form.PlayMenuItem = Named(item(), "PlayMenuItem");
    form.StopMenuItem = Named(item(), "StopMenuItem");
    form.AddToFavouritesMenuItem = Named(item(), "AddToFavouritesMenuItem");
    form.RemoveFromFavouritesMenuItem = Named(item(), "RemoveFromFavouritesMenuItem");
    form.FavHistDividerMenuItem = Named(AddDivider(menu), "FavHistDividerMenuItem");
    form.RemoveFromHistoryMenuItem = Named(item(), "RemoveFromHistoryMenuItem");
    form.ClearHistoryMenuItem = Named(item(), "ClearHistoryMenuItem");
    form.EditUserStationMenuItem = Named(item(), "EditUserStationMenuItem");
    form.DeleteUserStationMenuItem = Named(item(), "DeleteUserStationMenuItem");
    form.CopyDividerMenuItem = Named(AddDivider(menu), "CopyDividerMenuItem");
    form.CopyTitleMenuItem = Named(item(), "CopyTitleMenuItem");
    form.CopyTagsMenuItem = Named(item(), "CopyTagsMenuItem");
    form.PlayFileDividerMenuItem = Named(AddDivider(menu), "PlayFileDividerMenuItem");
    form.FileLocationMenuItem = Named(item(), "FileLocationMenuItem");
    form.DeleteFileMenuItem = Named(item(), "DeleteFileMenuItem");
}

void CreateRecordModeMenu(TLumetraMainForm& form)
{
    auto* menu = new QMenu(&form);
    form.RecordModeButtonPopupMenu = menu;
    // These three checkable items are exclusive through this group, and the first one is checked
    // below.
    form.RecordModeActionGroup = new QActionGroup(menu);
    auto item = [&form, menu] {
        QAction* created = AddItem(menu, true, {});
        form.RecordModeActionGroup->addAction(created);
        QObject::connect(created, &QAction::triggered, &form,
                         [&form, created] { form.RecordModeButtonPopupMenuItemClick(created); });
        return created;
    };
    form.CurrentTrackFromBeginningMenuItem = Named(item(), "CurrentTrackFromBeginningMenuItem");
    form.CurrentTrackFromBeginningAndSoOnMenuItem = Named(item(), "CurrentTrackFromBeginningAndSoOnMenuItem");
    form.StreamFromNowMenuItem = Named(item(), "StreamFromNowMenuItem");
    form.CurrentTrackFromBeginningMenuItem->setChecked(true);
    // The form learns when the menu closes, whether or not an item was chosen.
    QObject::connect(menu, &QMenu::aboutToHide, &form, [&form] { form.RecordModeButtonMenuCloseEvent(); });
}

QFrame* CreatePanel(TLumetraMainForm& form, const QString& skinDataName, int height)
{
    auto* panel = new QFrame(&form);
    // The skin-data name doubles as the object name, so the panel can be found by it.
    panel->setObjectName(skinDataName);
    SetSkinDataName(panel, skinDataName);
    panel->setFixedHeight(height);
    return panel;
}

TSkinSpeedButton* CreateTransportButton(QWidget* panel, const QString& skinDataName, int left, int top,
                                        bool allowAllUp, int groupIndex)
{
    auto* button = new TSkinSpeedButton(panel);
    button->setObjectName(skinDataName);
    SetSkinDataName(button, skinDataName);
    button->adjustSize(); // the skin sizes the button
    button->move(left, top);
    // Each button gets its own all-up and group settings from the caller; the first three use
    // group 0, while the mode button gets a different index.
    button->SetAllowAllUp(allowAllUp);
    button->SetGroupIndex(groupIndex);
    // A hint stays until the mouse leaves the button.
    button->setToolTipDuration(std::numeric_limits<int>::max());
    return button;
}

void CreateTransportButtons(TLumetraMainForm& form)
{
    QFrame* panel = form.TopControlsPanel;
    form.PlayButton = CreateTransportButton(panel, QStringLiteral("play_button"), 0, 2, true, 0);
    const int top = form.PlayButton->y();
    // QRect::right() is x + width - 1, so "+ 2" leaves a 1-pixel gap. Play at x = 0 and 30 wide
    // has right 29, so Stop starts at 31.
    form.StopButton = CreateTransportButton(panel, QStringLiteral("stop_button"),
                                            form.PlayButton->geometry().right() + 2, top, false, 0);
    form.RecordButton = CreateTransportButton(panel, QStringLiteral("record_button"),
                                              form.StopButton->geometry().right() + 2, top, true, 0);
    // "+ 1" with no gap makes the mode button touch the record button, so the two look like one
    // split button.
    form.RecordModeButton = CreateTransportButton(panel, QStringLiteral("record_mode_button"),
                                                  form.RecordButton->geometry().right() + 1, top, true, 987);

    QObject::connect(form.PlayButton, &QPushButton::clicked, &form, [&form] { form.PlayButtonClick(); });
    QObject::connect(form.StopButton, &QPushButton::clicked, &form, [&form] { form.StopButtonClick(); });
    QObject::connect(form.RecordButton, &QPushButton::clicked, &form, [&form] { form.RecordButtonClick(); });
    // Presses, releases, entering and leaving of the split record button go to the window's filter.
    form.RecordButton->installEventFilter(&form);
    form.RecordModeButton->installEventFilter(&form);
}

void CreatePageControl(TLumetraMainForm& form)
{
    auto* pageControl = new TOwnerDrawPageControl(&form);
    form.MainPageControl = pageControl;
    // Tabs are drawn by the form and their captions come from TabCaption. Both are asked per
    // index, so a language change needs no text to be stored on the tabs.
    pageControl->OnDrawTab = [&form](QPainter& painter, int index, const QRect& rect, bool active) {
        form.MainPageControlDrawTabEvent(painter, index, rect, active);
    };
    pageControl->CaptionOf = [&form](int index) { return form.TabCaption(index); };
    pageControl->setObjectName(QStringLiteral("main_pagecontrol"));
    SetSkinDataName(pageControl, QStringLiteral("main_pagecontrol"));
    pageControl->setDocumentMode(true);
    // The tab bar's fixed 26 pixels are also taken off the page control's height when list sheets
    // are sized.
    pageControl->TabBar()->setFixedHeight(KTabHeight);

    auto sheet = [pageControl] {
        auto* tabSheet = new QWidget(pageControl);
        // A plain QWidget paints a style-sheet background only with this attribute set.
        tabSheet->setAttribute(Qt::WA_StyledBackground);
        // Tabs are added with empty text; CaptionOf provides what is shown.
        pageControl->addTab(tabSheet, QString());
        return tabSheet;
    };
    // The five sheets are created in tab order, and the tab indexes follow this order.
    form.RadioTabSheet = sheet();
    form.UserStationsTabSheet = sheet();
    form.FavouritesTabSheet = sheet();
    form.HistoryTabSheet = sheet();
    form.RecordedTabSheet = sheet();
    // The form is told of every tab switch, including by code.
    QObject::connect(pageControl, &QTabWidget::currentChanged, &form,
                     [&form] { form.MainPageControlTabChange(); });
}

// The frame of a tab sheet's list: the box that holds the rows and the scroll bar at its right.
void CreateListFrame(QWidget* tabSheet)
{
    auto* scrollBox = new QWidget(tabSheet);
    // Every sheet's box and bar get the same object names, so lookups must be scoped to one sheet,
    // as CreateList does with findChild on that sheet.
    scrollBox->setObjectName(QStringLiteral("radio_scrollbox"));
    SetSkinDataName(scrollBox, QStringLiteral("radio_scrollbox"));
    scrollBox->setAttribute(Qt::WA_StyledBackground);
    auto* scrollBar = new QScrollBar(Qt::Vertical, tabSheet);
    scrollBar->setRange(0, 0); // nothing to scroll until the list has rows
    scrollBar->setObjectName(QStringLiteral("radio_scrollbar"));
    SetSkinDataName(scrollBar, QStringLiteral("radio_scrollbar"));
    auto* layout = new QHBoxLayout(tabSheet);
    // Both keep a 3-pixel margin, the box none on its left; the bar has 5 pixels of its own inside.
    layout->setContentsMargins(0, KFrameMargin, KFrameMargin, KFrameMargin);
    // Spacing is 2 × 3 + 5 = 11 pixels between the box and the bar.
    layout->setSpacing(2 * KFrameMargin + KScrollBarPadding);
    layout->addWidget(scrollBox, 1);
    layout->addWidget(scrollBar);
}

void CreateTrayIcon(TLumetraMainForm& form)
{
    // The tray icon gets three pictures, indexes 0 to 2 of the tray set.
    auto* trayIcon = new TLumetraTrayIcon({TrayPicture(0), TrayPicture(1), TrayPicture(2)}, &form);
    form.LumetraTrayIcon = trayIcon;
    // A right click shows the system menu through the context menu.
    trayIcon->setContextMenu(form.SystemMenu);
    QObject::connect(trayIcon, &QSystemTrayIcon::activated, &form,
                     [&form](QSystemTrayIcon::ActivationReason reason) {
                         // Only a double click reaches the form; other activations are dropped
                         // here.
                         if (reason == QSystemTrayIcon::DoubleClick)
                             form.LumetraTrayIconDblClick();
                     });
    trayIcon->show();
}

void CreateVolumeGauge(TLumetraMainForm& form)
{
    auto* gauge = new TVolumeGauge(form.TopControlsPanel);
    form.VolumeGauge = gauge;
    gauge->setObjectName(QStringLiteral("volume_gauge"));
    SetSkinDataName(gauge, QStringLiteral("volume_gauge"));
    gauge->setGeometry(form.width() - 85, 0, KGaugeWidth, KTopPanelHeight);
    // Any volume change, by drag or by code, goes to the form's handler.
    QObject::connect(gauge, &TEventGauge::OnChange, &form, [&form] { form.VolumeGaugeChange(); });
}

template <typename TComboBox>
TComboBox* CreateFilterComboBox(TLumetraMainForm& form, const QString& skinDataName, int left)
{
    auto* comboBox = new TComboBox(form.BottomControlsPanel);
    comboBox->setObjectName(skinDataName);
    SetSkinDataName(comboBox, skinDataName);
    // All three boxes share the top 59 - 19 - 6 = 34 in the bottom panel.
    comboBox->setGeometry(left, KBottomPanelHeight - KComboHeight - 6, KComboWidth, KComboHeight);
    // The template works for both box kinds as long as each has Initialize(bool).
    comboBox->Initialize(true);
    return comboBox;
}

void CreateFilterComboBoxes(TLumetraMainForm& form)
{
    form.CountriesComboBox = CreateFilterComboBox<TRadiostationParamEditComboBox>(
        form, QStringLiteral("country_combobox"), KComboGap);
    // Lefts follow each box's right edge plus 1 plus the gap. Countries at 6 ends at 118, so
    // Genres starts at 125 and Bitrates at 244, ending at 356, one short of KFilterRowRight = 357.
    form.GenresComboBox = CreateFilterComboBox<TRadiostationParamEditComboBox>(
        form, QStringLiteral("genre_combobox"), form.CountriesComboBox->geometry().right() + 1 + KComboGap);
    form.BitratesComboBox = CreateFilterComboBox<TRadiostationParamFixedComboBox>(
        form, QStringLiteral("bitrate_combobox"), form.GenresComboBox->geometry().right() + 1 + KComboGap);
    // Only the bitrate box turns off the counter on its main item; the two editable boxes keep the
    // default.
    form.BitratesComboBox->SetShowCounterOnMainItem(false);
}

// A list of 45-pixel rows over the tab sheet's frame.
template <typename TList, typename TPanel> TList* CreateList(TLumetraMainForm& form, QWidget* tabSheet)
{
    // The frame must exist before the list is made, because the list finds its box and scroll bar
    // by name inside this sheet.
    CreateListFrame(tabSheet);
    // The page control lays its sheets out only when shown; the rows need their width now.
    tabSheet->resize(form.MainPageControl->width(), form.MainPageControl->height() - KTabHeight);
    tabSheet->layout()->activate();
    // The list gets a factory that creates one row panel of the matching type for each row,
    // casting the owner back to the concrete list type.
    auto* list = new TList(&form, tabSheet->findChild<QWidget*>(QStringLiteral("radio_scrollbox")),
                           tabSheet->findChild<QScrollBar*>(QStringLiteral("radio_scrollbar")),
                           [](TDynamicListBox& owner) { return new TPanel(static_cast<TList&>(owner)); });
    list->ItemHeight = KItemHeight;
    list->ButtonScrollValue = KItemHeight;
    return list;
}

// A station list over the tab sheet's frame, with the shared filter controls and menu.
template <typename TList, typename TPanel> TList* CreateStationList(TLumetraMainForm& form, QWidget* tabSheet)
{
    // The filter fields are set before Initialize, so they are in place when it runs.
    auto* list = CreateList<TList, TPanel>(form, tabSheet);
    list->CountriesComboBox = form.CountriesComboBox;
    list->GenresComboBox = form.GenresComboBox;
    list->TitleEdit = form.TitleEdit;
    list->Initialize();
    return list;
}

// The user stations list: only the title search filters it; it shares the lists' menu.
void CreateUserStationsList(TLumetraMainForm& form)
{
    // Unlike the station lists, this one gets no country or genre box, only the title edit.
    auto* list = CreateList<TLumetraUserStationsListBox, TLumetraUserStationsListPanel>(form, form.UserStationsTabSheet);
    form.UserStationsListBox = list;
    list->TitleEdit = form.TitleEdit;
    list->Initialize();
    // The user stations list owns its data object through the unique_ptr.
    list->SetData(std::make_unique<TLumetraUserStationsData>(form.DataBases().UserStationsDB));
    list->SetPopupMenu(form.ListBoxPopupMenu);
}

void CreateTitleEdit(TLumetraMainForm& form)
{
    // The three filter boxes stand in a row at the panel's bottom; the title edit spans them above.
    const int comboTop = KBottomPanelHeight - KComboHeight - 6;
    auto* edit = new QLineEdit(form.BottomControlsPanel);
    form.TitleEdit = edit;
    edit->setObjectName(QStringLiteral("title_edit"));
    SetSkinDataName(edit, QStringLiteral("title_edit"));
    // The edit spans from 6 to 357 (351 wide), above the boxes at y = 34 - 19 - 10 = 5.
    edit->setGeometry(KComboGap, comboTop - KEditHeight - 10, KFilterRowRight - KComboGap, KEditHeight);
    // The clear action goes at the edit's right end; its click is not connected here.
    edit->addAction(SkinIcon(QStringLiteral("EditClearButton")), QLineEdit::TrailingPosition);
}

} // namespace

QAction* CreateMenuItem(QObject* owner, bool isRadio, const std::function<void()>& onClick)
{
    auto* item = new QAction(owner);
    // The item is checkable only for radio items, and exclusivity comes from an action group the
    // caller adds.
    item->setCheckable(isRadio);
    // onClick is connected only when it is non-empty.
    if (onClick)
        QObject::connect(item, &QAction::triggered, owner, onClick);
    return item;
}

QAction* CreateMenuDivider(QObject* owner)
{
    auto* divider = new QAction(owner);
    // A separator action shows as a divider line and takes no clicks.
    divider->setSeparator(true);
    return divider;
}

void InitializeInterface(TLumetraMainForm& form)
{
    // Menus come first: the tray icon uses the system menu, and the lists use the list menu.
    CreateSystemMenu(form);
    CreateListBoxPopupMenu(form);
    CreateRecordModeMenu(form);
    CreateTrayIcon(form);

    // The form is laid out as one column: caption bar, top panel, page control, bottom panel.
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The caption bar reports skin-menu opening and mouse releases on named skin elements to the
    // form.
    form.CaptionBar = new TSkinCaptionBar(&form);
    QObject::connect(form.CaptionBar, &TSkinCaptionBar::SkinMenuOpen, &form,
                     [&form] { form.SkinMainFormSkinMenuOpen(); });
    QObject::connect(form.CaptionBar, &TSkinCaptionBar::SkinMouseUp, &form,
                     [&form](const QString& name) { form.SkinMainFormMouseUpEvent(name); });
    layout->addWidget(form.CaptionBar);

    form.TopControlsPanel = CreatePanel(form, QStringLiteral("controls_panel"), KTopPanelHeight);
    layout->addWidget(form.TopControlsPanel);
    // The buttons and the gauge are placed inside the top panel, so it must exist first.
    CreateTransportButtons(form);
    CreateVolumeGauge(form);

    CreatePageControl(form);
    // Stretch 1 gives all spare height to the page control; the two panels keep their fixed
    // heights.
    layout->addWidget(form.MainPageControl, 1);

    form.BottomControlsPanel = CreatePanel(form, QStringLiteral("bottom_controls_panel"), KBottomPanelHeight);
    layout->addWidget(form.BottomControlsPanel);
    CreateFilterComboBoxes(form);
    // The title edit is created after the filter boxes but before any list, because the lists copy
    // form.TitleEdit.
    CreateTitleEdit(form);
    // The window has no frame of the window manager: its height changes through a grip in the bottom
    // panel's corner, right of the filter boxes.
    auto* sizeGrip = new QSizeGrip(form.BottomControlsPanel);
    sizeGrip->setObjectName(QStringLiteral("size_grip"));
    // The grip is a square whose side is the width left right of the filter row. It is moved into
    // the bottom-right corner of the bottom panel.
    constexpr int KGripSize = TLumetraMainForm::KFormWidth - KFilterRowRight;
    sizeGrip->setFixedSize(KGripSize, KGripSize);
    sizeGrip->move(TLumetraMainForm::KFormWidth - sizeGrip->width(), KBottomPanelHeight - sizeGrip->height());
    // One list per tab sheet, in the order all stations, favourites, history, recorded files, user
    // stations.
    form.layout()->activate(); // the lists' rows take the width their box has now
    // The three station lists share the three station databases, and each wraps them in its own
    // data view.
    TLumetraDataBases& dataBases = form.DataBases();
    form.RadioListBox = CreateStationList<TLumetraListBox, TLumetraListPanel>(form, form.RadioTabSheet);
    // Set after Initialize, unlike the country and genre boxes, which CreateStationList sets
    // before.
    form.RadioListBox->BitratesComboBox = form.BitratesComboBox;
    form.RadioListBox->SetData(std::make_unique<TLumetraStationsDBData>(
        dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB));
    form.FavouritesListBox =
        CreateStationList<TLumetraListBox, TLumetraListPanel>(form, form.FavouritesTabSheet);
    // Favourites and history hide row indexes; the all-stations list keeps them.
    form.FavouritesListBox->ShowIndexes = false;
    form.FavouritesListBox->BitratesComboBox = form.BitratesComboBox;
    form.FavouritesListBox->SetData(std::make_unique<TLumetraFavouritesDBData>(
        dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB));
    form.HistoryListBox =
        CreateStationList<TLumetraHistoryListBox, TLumetraHistoryListPanel>(form, form.HistoryTabSheet);
    form.HistoryListBox->ShowIndexes = false;
    // The history list uses the bitrate filter box as its times box, as the recorded files list
    // does below.
    form.HistoryListBox->TimesComboBox = form.BitratesComboBox;
    form.HistoryListBox->SetData(std::make_unique<TLumetraHistoryDBData>(
        dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB));
    // One shared pop-up menu serves all lists; the form's pre-show handler adjusts it per list.
    for (TLumetraCustomListBox* list : {static_cast<TLumetraCustomListBox*>(form.RadioListBox),
                                        static_cast<TLumetraCustomListBox*>(form.FavouritesListBox),
                                        static_cast<TLumetraCustomListBox*>(form.HistoryListBox)})
        list->SetPopupMenu(form.ListBoxPopupMenu);
    // The recorded files list uses CreateList, not CreateStationList, so only the fields set here
    // apply.
    form.RecordedListBox = CreateList<TFileListBox, TFileListPanel>(form, form.RecordedTabSheet);
    form.RecordedListBox->TimesComboBox = form.BitratesComboBox;
    form.RecordedListBox->TitleEdit = form.TitleEdit;
    form.RecordedListBox->Initialize();
    form.RecordedListBox->SetPopupMenu(form.ListBoxPopupMenu);
    form.RecordedListBox->SetData(
        std::make_unique<TLumetraFilesData>(TLumetraRegistrySettings::MusicFolder()));
    // The user stations list comes last, though its tab is the second.
    CreateUserStationsList(form);
}
