// kolvena-gallery OUT.png: draws the station rows in every state, the filter boxes closed and open,
// the volume gauge and the tray pictures, in Russian and in English side by side, into one PNG.

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDataBasesUnit.h"
#include "catalogue_generator/TCatalogueFiles.h"
#include "core/LumetraMessages.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkin.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinPictures.h"
#include "ui/controls/TLumetraTrayIconUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/controls/TVolumeGaugeUnit.h"
#include "ui/lists/TLumetraHistoryListPanelUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"

namespace {

// One station row. A column adds 40 so the rows, placed at x 20, have a margin on both sides.
constexpr int KRowWidth = 350;
constexpr int KRowHeight = 45;
constexpr int KColumnWidth = KRowWidth + 40;
const QColor KBackdrop(18, 22, 24);
const QColor KCaption(150, 150, 150);

// Four stations whose positions 0..3 are what `TRowState::Station` refers to. Position 3 carries
// the title too long for a row.
TCatalogue GalleryCatalogue()
{
    TCatalogue catalogue;
    catalogue.Countries = {{1, "Germany"}, {2, "France"}, {3, QString::fromUtf8("Россия")}, {4, "Ghana"}};
    catalogue.Genres = {{10, "Rock"}, {20, "Jazz"}, {30, "Pop"}};
    catalogue.Stations = {
        {100, "Rock Antenne", 1, 10, {64, 128, -1}},
        {101, QString::fromUtf8("Русское Радио"), 3, 30, {128, 192}},
        {102, "Jazz Lounge & Friends", 2, 20, {32}},
        {103, "An extraordinarily long station title that no row could ever show whole", 4, 30, {96, 128}},
    };
    return catalogue;
}

// One row state: what happens to the list before it is drawn.
struct TRowState
{
    const char* Name;
    // Position of the station in the list's order, also passed to `Prepare` as the row index.
    int Station;
    // Receives the list, the station's encoded identifier and its row index, and sends the events
    // that bring the row into its state.
    std::function<void(TLumetraCustomListBox&, const QString& id, int index)> Prepare;
};

// Wraps one playback event into a `WM_RADIO_STREAM_EVENT` message, with the event type and its
// argument as the two message parameters.
void Send(TLumetraCustomListBox& list, TRadioStreamEventType event, LPARAM argument = 0)
{
    list.PlaybackEventMessage(TMessage{WM_RADIO_STREAM_EVENT, event, argument, 0});
}

void Query(TLumetraCustomListBox& list, const QString& id)
{
    // The query lives on this stack frame, so the pointer passed in the message is valid only
    // during `Send`.
    const TPlayQueryRecord query = MakePlayQueryRecord(pqStationEncodedID, id.toUtf8());
    Send(list, reQueryPlay, reinterpret_cast<LPARAM>(&query));
}

const std::vector<TRowState>& RowStates()
{
    // Built once and reused for both language columns. Most states begin with `Query` for the
    // row's own identifier, then replay playback events in the order a stream would produce them.
    static const std::vector<TRowState> states = {
        {"idle", 0, [](auto&, const auto&, int) {}},
        {"active", 1, [](auto& list, const auto&, int index) { list.SetActiveItemIndex(index); }},
        {"cropped title", 3, [](auto&, const auto&, int) {}},
        {"connecting", 0, [](auto& list, const auto& id, int) { Query(list, id); }},
        {"buffering", 0, [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, reBuffering, 60);
         }},
        {"playing", 1,
         [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, rePlaying);
             Send(list, reTitleChanged, reinterpret_cast<LPARAM>("Artist - A Song With A Long Name (Remix)"));
             // 127 seconds as a fraction of a day, which shows as 2:07.
             list.PlayingPanelState.Timer = 127 / 86400.0;
         }},
        {"playing, active", 0,
         [](auto& list, const auto& id, int index) {
             Query(list, id);
             Send(list, rePlaying);
             list.SetActiveItemIndex(index);
         }},
        {"waiting to reconnect", 0,
         [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, rePlaying);
             Send(list, reLinkState, 0);
             Send(list, reReconnectCountdown, 3);
         }},
        {"reconnecting", 0,
         [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, rePlaying);
             Send(list, reLinkState, 0);
             Send(list, reReconnectAttempt, 2);
         }},
        {"recording", 2,
         [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, rePlaying);
             Send(list, reRecordingStart, 1);
             // 3725 seconds as a fraction of a day: 1 hour, 2 minutes, 5 seconds.
             list.PlayingPanelState.Timer = 3725 / 86400.0;
         }},
        {"error", 1,
         [](auto& list, const auto& id, int) {
             Query(list, id);
             Send(list, reError, seBitrateUnavailable);
             Send(list, reStopped);
         }},
    };
    return states;
}

QLabel* Caption(QWidget* parent, const QString& text, int y)
{
    // A grey label at x 10, sized to its text; the parent owns it.
    auto* label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, KCaption);
    label->setPalette(palette);
    label->move(10, y);
    label->adjustSize();
    return label;
}

// A list over the data, one row tall, in the canvas at y; the list shows the given station first.
template <typename TList, typename TPanel, typename TData>
TList* MakeList(QWidget* canvas, TLumetraDataBases& dataBases, int y, int station, bool showIndexes)
{
    auto* box = new QWidget(canvas);
    // The holder is styled through the skin name `radio_scrollbox` and is exactly one row tall, so
    // only one station shows.
    box->setAttribute(Qt::WA_StyledBackground);
    SetSkinDataName(box, QStringLiteral("radio_scrollbox"));
    box->setGeometry(20, y, KRowWidth, KRowHeight);
    // The list positions itself through this scroll bar, which stays hidden.
    auto* bar = new QScrollBar(Qt::Vertical, canvas);
    bar->hide();
    // The factory builds one row panel of type `TPanel` for the list that asks for it.
    auto* list = new TList(canvas, box, bar, [](TDynamicListBox& owner) {
        return new TPanel(static_cast<TLumetraCustomListBox&>(owner));
    });
    list->ShowIndexes = showIndexes;
    list->Initialize();
    list->SetData(std::make_unique<TData>(dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB));
    list->Activate();
    // The position that puts the station's row at the top of the one-row view.
    const QScrollBar* position = list->ScrollBar();
    // Scroll value grows in proportion to the pixel offset. For example, with four 45-pixel rows
    // the items are 180 tall and the range is 135, so station 1 gives 45 · maximum / 135, a third
    // of the maximum.
    const double range = static_cast<double>(list->GetItemsHeight() - KRowHeight);
    list->ScrollBar()->setValue(static_cast<int>(std::lround(station * KRowHeight * position->maximum() / range)));
    return list;
}

QWidget* BuildColumn(TLumetraDataBases& dataBases, TLumetraStationsDBData& data, const QString& language,
                     std::vector<QWidget*>& popups)
{
    auto* canvas = new QWidget;
    canvas->setAutoFillBackground(true);
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::Window, KBackdrop);
    canvas->setPalette(palette);
    int y = 10;
    Caption(canvas, language, y);
    y += 24;
    // Each state takes a 16-pixel caption, a 45-pixel row and a 6-pixel gap, so 67 pixels of
    // height.
    for (const TRowState& state : RowStates()) {
        Caption(canvas, QString::fromLatin1(state.Name), y);
        y += 16;
        auto* list = MakeList<TLumetraListBox, TLumetraListPanel, TLumetraStationsDBData>(canvas, dataBases, y,
                                                                                         state.Station, true);
        // `GetID` gives the encoded identifier of the station at that position, which is what the
        // play query carries.
        state.Prepare(*list, list->DBData()->GetID(state.Station), state.Station);
        // Repaints after `Prepare` so the state changes appear in the grabbed picture.
        list->RepaintVisibleItems();
        y += KRowHeight + 6;
    }
    Caption(canvas, QStringLiteral("history"), y);
    y += 16;
    // Shows the single history entry that `AddHistory` made, without row indexes.
    MakeList<TLumetraHistoryListBox, TLumetraHistoryListPanel, TLumetraHistoryDBData>(canvas, dataBases, y, 0, false);
    y += KRowHeight + 10;

    Caption(canvas, QStringLiteral("filter boxes: closed, chosen, typed"), y);
    y += 18;
    auto* countries = new TRadiostationParamEditComboBox(canvas);
    countries->setGeometry(20, y, 113, 19);
    countries->SetParams(&data.Countries());
    // Index -1 leaves no country chosen.
    countries->SetActiveParamIndex(-1);
    auto* bitrates = new TRadiostationParamFixedComboBox(canvas);
    bitrates->setGeometry(145, y, 113, 19);
    bitrates->SetShowCounterOnMainItem(false);
    bitrates->SetParams(&data.Bitrates());
    bitrates->SetActiveParamIndex(1);
    auto* genres = new TRadiostationParamEditComboBox(canvas);
    genres->setGeometry(20, y + 26, 113, 19);
    genres->SetParams(&data.Genres());
    genres->SetActiveParamIndex(0);
    auto* typed = new TRadiostationParamEditComboBox(canvas);
    typed->setGeometry(145, y + 26, 113, 19);
    typed->SetParams(&data.Countries());
    // Only this box is recorded, and `main` opens its list through `popups.front()`.
    popups.push_back(typed);
    // 56 covers the two rows of boxes; 50 more leaves room under them, where the open list is
    // painted into the grabbed image.
    y += 56 + 50;

    Caption(canvas, QStringLiteral("volume: 0, 65, 130 (full), 160"), y);
    y += 18;
    int x = 20;
    for (const int value : {0, 65, 130, 160}) {
        auto* gauge = new TVolumeGauge(canvas);
        gauge->setGeometry(x, y, 87, 35);
        gauge->SetGaugeValue(value);
        x += 92;
    }
    y += 45;
    Caption(canvas, QStringLiteral("tray: idle, playing, recording; icons: default, playing, recording"), y);
    y += 18;
    x = 20;
    for (int index = 0; index < 3; ++index) {
        auto* picture = new QLabel(canvas);
        picture->setGeometry(x, y, 32, 32);
        // Tray pictures 0, 1 and 2 are idle, playing and recording, as the caption says.
        picture->setPixmap(TrayPicture(index).pixmap(32, 32));
        x += 44;
    }
    for (const char* name : {"DefaultIcon", "PlayingIcon", "RecordingIcon"}) {
        auto* picture = new QLabel(canvas);
        picture->setGeometry(x, y, 32, 32);
        picture->setPixmap(SkinIcon(QString::fromLatin1(name)).pixmap(32, 32));
        x += 44;
    }
    y += 44;
    // The canvas height is the final y, so nothing below the last pictures is included.
    canvas->resize(KColumnWidth, y);
    return canvas;
}

// Types into the box so that its narrowed list opens, and draws the open list under it.
QImage GrabWithOpenList(QWidget* canvas, TRadiostationParamEditComboBox* box)
{
    // Setting the text and calling `EditChange` stands in for typing "g", which narrows the list
    // and opens it.
    box->setFocus();
    box->lineEdit()->setText(QStringLiteral("g"));
    box->EditChange(QStringLiteral("g"));
    // The list opens in its own window, which a grab of the canvas leaves out. It is grabbed
    // separately and painted one pixel below the box. The check skips this when the view shares
    // the canvas's window or is not shown.
    QImage image = canvas->grab().toImage();
    QWidget* popup = box->view()->window();
    if (popup != canvas && popup->isVisible()) {
        QPainter painter(&image);
        painter.drawPixmap(box->geometry().bottomLeft() + QPoint(0, 1), popup->grab());
    }
    // Closes the list before the column is destroyed.
    box->hidePopup();
    return image;
}

void PrepareData(const QString& folder)
{
    // Writes the catalogue into the data folder and copies the empty templates to the paths the
    // databases open. `QFile::copy` does not overwrite an existing file, and its result is ignored
    // here.
    WriteShippedData(GalleryCatalogue(), folder);
    QFile::copy(folder + "/empty_favourites.db", TLumetraPathManager::GetFavouritesDBFilePath());
    QFile::copy(folder + "/empty_history.db", TLumetraPathManager::GetHistoryDBFilePath());
    QFile::copy(folder + "/empty_userstations.db", TLumetraPathManager::GetUserStationsDBFilePath());
}

void AddHistory(TLumetraDataBases& dataBases)
{
    TDataSet& stations = dataBases.StationsDB;
    // Record 2, counted from 1, is the second catalogue station.
    stations.SetRecNo(2);
    TDataSet& history = dataBases.HistoryDB;
    history.Append();
    // Copying as strings keeps the encoded identifier, country and genre exactly as stored.
    for (const char16_t* field : {u"ID", u"Title", u"Country", u"Genre"})
        history.FieldByName(field).SetAsString(stations.FieldByName(field).AsString());
    // A fixed play time keeps the history row the same on every run.
    history.FieldByName(u"LastPlayDateTime").SetAsDateTime(QDateTimeToDateTime(QDateTime(QDate(2026, 12, 12), QTime(21, 45))));
    history.Post();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // `argc` is checked only after `QApplication` is built, because the constructor takes `argc`
    // by reference and removes the options Qt itself recognises.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolvena-gallery OUT.png\n");
        return 2;
    }
    TSkin::Initialize(application, QString());
    QTemporaryDir home;
    // Points XDG_DATA_HOME at a temporary folder before any path is asked for. Data that follows
    // this variable then lands there and is removed when `home` goes out of scope.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QDir().mkpath(TLumetraPathManager::GetUserDataFolderPath());
    PrepareData(TLumetraPathManager::GetUserDataFolderPath());
    TLumetraDataBases dataBases;
    // Opened only after `PrepareData` has put the stations file and templates in place.
    // `AddHistory` needs the open databases.
    dataBases.Open();
    AddHistory(dataBases);

    std::vector<QImage> columns;
    // 1033 is the English (United States) locale identifier.
    for (const auto& [lcid, language] : {std::pair{0u, "Русский"}, std::pair{1033u, "English"}}) {
        // A new manager for each language replaces the previous one before any widget of this
        // column is built.
        LocalizationManager = std::make_unique<TLumetraLocalizationManager>(TLumetraPathManager::GetLanguagesFolderPath());
        LocalizationManager->SetActiveLCID(lcid);
        std::vector<QWidget*> popups;
        TLumetraStationsDBData data(dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB);
        // The filter and the bitrate texts are prepared before `BuildColumn` hands these lists to
        // the filter boxes.
        data.Filter().ApplyFilter();
        data.Bitrates().RefreshStringValues();
        // The column and all its child widgets are deleted at the end of each pass, after its
        // picture is taken.
        std::unique_ptr<QWidget> column(BuildColumn(dataBases, data, QString::fromUtf8(language), popups));
        TSkin::ApplyMainSkin(column.get());
        column->show();
        // Lets showing, layout and painting finish before the column is grabbed.
        QApplication::processEvents();
        columns.push_back(GrabWithOpenList(column.get(), static_cast<TRadiostationParamEditComboBox*>(popups.front())));
    }
    // The two columns sit side by side. The shorter one is padded with the backdrop colour up to
    // the taller one's height.
    QImage sheet(columns[0].width() + columns[1].width(), std::max(columns[0].height(), columns[1].height()),
                 QImage::Format_RGB32);
    sheet.fill(KBackdrop);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, columns[0]);
    painter.drawImage(columns[0].width(), 0, columns[1]);
    painter.end();
    // The output path comes from the command line in the local 8-bit encoding.
    if (!sheet.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "kolvena-gallery: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
