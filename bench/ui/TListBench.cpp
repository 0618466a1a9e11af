// Benchmarks of the station list as the main window shows it, over a made-up catalogue of 300,000
// stations written by the catalogue generator's code into a temporary user data folder: the
// all-stations list (rows of 45 pixels in a 450-pixel view, the main skin applied) scrolled by one
// row and by a page, each step with and without the painting the event loop then does, so the first
// figure is the whole user-interface work of the step; a keystroke in the country box narrowing its list; a
// keystroke in the main window's title box over the whole catalogue; and the heap the list framework
// holds for 1 to 300,000 items.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include "catalogue/TLumetraDBDataUnit.h"
#include "catalogue/TLumetraDataBasesUnit.h"
#include "catalogue/TStationsFilterUnit.h"
#include "catalogue_generator/TCatalogueFiles.h"
#include "catalogue_generator/TSyntheticCatalogue.h"
#include "core/TLumetraPathManagerUnit.h"
#include "localization/LumetraLocalizationUnit.h"
#include "platform/skin/TSkin.h"
#include "platform/skin/TSkinDataName.h"
#include "ui/TLumetraMasterFormUnit.h"
#include "ui/controls/TRadiostationParamComboBoxUnit.h"
#include "ui/lists/TLumetraListBoxUnit.h"
#include "ui/lists/TLumetraListPanelUnit.h"
#include "ui/windows/TLumetraMainFormUnit.h"

namespace {

using P = TLumetraPathManager;

constexpr int KStations = 300000;
constexpr int KRowHeight = 45;

// The opened datasets of a 300,000-station catalogue, made once.
TLumetraDataBases& DataBases()
{
    static QTemporaryDir root;
    static std::unique_ptr<TLumetraDataBases> dataBases = [] {
        qputenv("XDG_DATA_HOME", QFile::encodeName(root.path()));
        // The main window's settings go to the same temporary folder, not to the user's.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + "/config"));
        const QString folder = P::GetUserDataFolderPath();
        WriteShippedData(MakeSyntheticCatalogue(KStations, 20261212), folder);
        QFile::copy(folder + "/empty_favourites.db", P::GetFavouritesDBFilePath());
        QFile::copy(folder + "/empty_history.db", P::GetHistoryDBFilePath());
        QFile::copy(folder + "/empty_userstations.db", P::GetUserStationsDBFilePath());
        LocalizationManager = std::make_unique<TLumetraLocalizationManager>(P::GetLanguagesFolderPath());
        LocalizationManager->SetActiveLCID(0);
        auto opened = std::make_unique<TLumetraDataBases>();
        opened->Open();
        return opened;
    }();
    return *dataBases;
}

// The all-stations list in a shown window with the main skin.
struct TStationList
{
    TStationList()
    {
        TSkin::ApplyMainSkin(&Window);
        Window.resize(380, 470);
        auto* box = new QWidget(&Window);
        box->setAttribute(Qt::WA_StyledBackground);
        SetSkinDataName(box, QStringLiteral("radio_scrollbox"));
        box->setGeometry(0, 0, 350, 450);
        auto* bar = new QScrollBar(Qt::Vertical, &Window);
        SetSkinDataName(bar, QStringLiteral("radio_scrollbar"));
        bar->setGeometry(355, 0, 12, 450);
        Window.show();
        List = new TLumetraListBox(&Window, box, bar, [](TDynamicListBox& list) {
            return new TLumetraListPanel(static_cast<TLumetraCustomListBox&>(list));
        });
        List->Initialize();
        TLumetraDataBases& dataBases = DataBases();
        List->SetData(std::make_unique<TLumetraStationsDBData>(dataBases.StationsDB, dataBases.FavouritesDB,
                                                               dataBases.HistoryDB));
        List->Activate();
        QApplication::processEvents();
    }

    // Moves the view by the step and, when asked, lets the event loop paint what the step changed
    // (the rows' own updates and the strip the scroll uncovered), as it would before the next input.
    void Step(int step, bool repaint)
    {
        QScrollBar* bar = List->ScrollBar();
        bar->setValue(bar->value() + step);
        if (repaint)
            QApplication::processEvents();
    }

    QWidget Window;
    TLumetraListBox* List;
};

// Alternates one row down and one row up, far into the catalogue; argument 1 paints after each
// step, 0 leaves the painting out.
void BM_ScrollOneRow(benchmark::State& state)
{
    TStationList view;
    view.List->ScrollBar()->setValue(150000 * KRowHeight);
    int direction = KRowHeight;
    for (auto _ : state) {
        view.Step(direction, state.range(0) != 0);
        direction = -direction;
    }
    state.counters["Rows"] = static_cast<double>(view.List->ActualItems().size());
}
BENCHMARK(BM_ScrollOneRow)->ArgName("Repaint")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Alternates a page down and a page up (every row reloads); the argument as above.
void BM_PageJump(benchmark::State& state)
{
    TStationList view;
    view.List->ScrollBar()->setValue(150000 * KRowHeight);
    int direction = view.List->ScrollBar()->pageStep();
    for (auto _ : state) {
        view.Step(direction, state.range(0) != 0);
        direction = -direction;
    }
}
BENCHMARK(BM_PageJump)->ArgName("Repaint")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// One keystroke in the country box: the typed text grows by one letter and the list narrows to the
// countries it begins; the text cycles through "s", "sa", "san" and back.
void BM_CountryKeystroke(benchmark::State& state)
{
    TLumetraDataBases& dataBases = DataBases();
    TLumetraStationsDBData data(dataBases.StationsDB, dataBases.FavouritesDB, dataBases.HistoryDB);
    data.Filter().ApplyFilter();
    QWidget window;
    TSkin::ApplyMainSkin(&window);
    auto* box = new TRadiostationParamEditComboBox(&window);
    box->setGeometry(6, 34, 113, 19);
    window.show();
    box->SetParams(&data.Countries());
    box->SetActiveParamIndex(-1);
    const QString texts[] = {QStringLiteral("s"), QStringLiteral("sa"), QStringLiteral("san")};
    std::size_t next = 0;
    for (auto _ : state) {
        const QString& text = texts[next];
        next = (next + 1) % std::size(texts);
        box->lineEdit()->setText(text);
        box->EditChange(text);
        box->view()->repaint();
    }
    state.counters["Countries"] = data.Countries().Count();
}
BENCHMARK(BM_CountryKeystroke)->Unit(benchmark::kMicrosecond);

// One keystroke in the title box of the real main window over the 300,000 stations: the key event goes
// to the box (which repaints), and once the filter's typing pause (250 ms) is over, the all-stations
// list filters the catalogue (title, counts of the country, genre and bitrate boxes) and the event
// loop repaints what changed. The time is the user-interface thread's work of both parts; the pause,
// in which it is idle, is left out (it sleeps until the filter's timer is due). The keys type "rock"
// and erase it again, one key per iteration, five times over.
void BM_TitleKeystroke(benchmark::State& state)
{
    DataBases(); // the catalogue in the user data folder, and the texts
    TLumetraMasterForm masterForm;
    TLumetraMainForm form(&masterForm);
    form.show();
    QApplication::processEvents();
    const TCustomStationsFilter& filter = form.RadioListBox->DBData()->StationsFilter();
    struct TKey
    {
        Qt::Key Key;
        QString Text;
    };
    const QString erase(QChar(0x08));
    const TKey keys[] = {{Qt::Key_R, QStringLiteral("r")}, {Qt::Key_O, QStringLiteral("o")},
                         {Qt::Key_C, QStringLiteral("c")}, {Qt::Key_K, QStringLiteral("k")},
                         {Qt::Key_Backspace, erase},       {Qt::Key_Backspace, erase},
                         {Qt::Key_Backspace, erase},       {Qt::Key_Backspace, erase}};
    std::size_t next = 0;
    int rowsOfRock = 0;
    double filterSeconds = 0;
    for (auto _ : state) {
        const TKey& key = keys[next];
        next = (next + 1) % std::size(keys);
        const auto keyStart = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, key.Key, Qt::NoModifier, key.Text);
        QApplication::sendEvent(form.TitleEdit, &press);
        QKeyEvent release(QEvent::KeyRelease, key.Key, Qt::NoModifier, key.Text);
        QApplication::sendEvent(form.TitleEdit, &release);
        QApplication::processEvents();
        const auto keyEnd = std::chrono::steady_clock::now();
        QThread::msleep(260);
        const auto filterStart = std::chrono::steady_clock::now();
        for (int round = 0; round < 100 && filter.IsScheduled(); ++round)
            QApplication::processEvents();
        QApplication::processEvents(); // the repaints the filter's run asked for
        const auto filterEnd = std::chrono::steady_clock::now();
        const std::chrono::duration<double> work = (keyEnd - keyStart) + (filterEnd - filterStart);
        state.SetIterationTime(work.count());
        filterSeconds += std::chrono::duration<double>(filterEnd - filterStart).count();
        if (form.TitleEdit->text() == QStringLiteral("rock"))
            rowsOfRock = form.RadioListBox->GetItemsCount();
    }
    state.counters["RowsOfRock"] = rowsOfRock;
    state.counters["FilterPartMs"] = filterSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TitleKeystroke)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// A list with only a count (no data), to show what the framework holds per list.
class TCountList : public TPopupMenuListBox
{
public:
    using TPopupMenuListBox::TPopupMenuListBox;
    void PopupMenuItemClickEvent(QAction*) override {}
};

std::size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// The heap a list and its rows hold after SetData of the item count.
void BM_FrameworkHeap(benchmark::State& state)
{
    const int items = static_cast<int>(state.range(0));
    std::size_t heap = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        {
            QWidget window;
            auto* box = new QWidget(&window);
            box->setGeometry(0, 0, 350, 450);
            auto* bar = new QScrollBar(Qt::Vertical, &window);
            auto* list = new TCountList(&window, box, bar, [](TDynamicListBox& owner) {
                return new TPopupMenuListPanel(static_cast<TPopupMenuListBox&>(owner));
            });
            list->Initialize();
            list->SetData(items);
            heap = HeapInUse() - before;
            rows = list->ActualItems().size();
        }
    }
    state.counters["HeapKB"] = static_cast<double>(heap) / 1024;
    state.counters["Rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FrameworkHeap)->Arg(1)->Arg(1000)->Arg(300000)->Iterations(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KOLVENA_AUDIO_OUTPUT", "null");
    QApplication application(argc, argv);
    TSkin::Initialize(application, QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
