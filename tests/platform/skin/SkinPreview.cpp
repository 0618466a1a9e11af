// Renders the skins on stand-in windows into PNG files, to look at the skins while they are drawn:
//
//   kolvena-skin-preview OUTPUT_FOLDER
//
// The stand-ins only place plain Qt widgets where the windows put their controls; they are not
// the program's windows.

#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QAbstractItemView>
#include <QMovie>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>

#include "platform/skin/TSkin.h"
#include "platform/skin/TSkinDataName.h"
#include "platform/skin/TSkinFonts.h"
#include "platform/skin/TSkinPictures.h"
#include "platform/skin/TSkinnedMessageBox.h"
#include "support/TTestEnvironment.h"

namespace {

struct TTexts
{
    QStringList TabCaptions;
    QStringList TabWidths;
    QString Title;
    QString Info;
    QString Connecting;
    QString Reconnect;
    QString AllCountries, AllGenres, AllBitrates;
    QString Country, Genre;
    QString Apply, Close, Cancel, AutoPlay, Autorun, Automation, Proxy, Address;
    QString Question;
    // Value of the main window's volume gauge, whose range is 0 to 160.
    int Volume;
};

// The Russian set. Its five captions and five width texts line up by index, which DrawTabCaptions
// needs because it reads TabCaptions.at(i) for every tab.
const TTexts KRussian{
    {QStringLiteral("Все станции"), QStringLiteral("Мои станции"), QStringLiteral("Избранное"),
     QStringLiteral("История"), QStringLiteral("MP3")},
    {QStringLiteral("станци"), QStringLiteral("станци"), QStringLiteral("избранно"), QStringLiteral("истори"),
     QStringLiteral("MP3")},
    QStringLiteral("1042. Радио Рекорд — Танцевальная волна"),
    QStringLiteral("Россия, Танцевальная"),
    QStringLiteral("Подключаемся..."),
    QStringLiteral("Переподключение через 5..."),
    QStringLiteral("Все страны"), QStringLiteral("Все жанры"), QStringLiteral("Все битрейты"),
    QStringLiteral("Германия - 1204"), QStringLiteral("Джаз - 312"),
    QStringLiteral("Применить"), QStringLiteral("Закрыть"), QStringLiteral("Отмена"),
    QStringLiteral("Автовоспроизведение при старте программы"), QStringLiteral("Запускать программу при входе в систему"),
    QStringLiteral("Автоматика"), QStringLiteral("Использовать прокси"), QStringLiteral("Адрес:"),
    QStringLiteral("Изменения не будут сохранены, продолжить?"),
    104,
};

// The English set, in the same field order. Volume 140 puts the gauge nearer the top of its range
// than the Russian 104.
const TTexts KEnglish{
    {QStringLiteral("All stations"), QStringLiteral("My stations"), QStringLiteral("Favourites"),
     QStringLiteral("History"), QStringLiteral("MP3")},
    {QStringLiteral("stations"), QStringLiteral("station"), QStringLiteral("favourite"), QStringLiteral("histor"),
     QStringLiteral("MP3")},
    QStringLiteral("1042. Record Radio — Dance Wave Extended Edition"),
    QStringLiteral("Russia, Dance"),
    QStringLiteral("Connecting..."),
    QStringLiteral("Reconnecting in 5..."),
    QStringLiteral("All countries"), QStringLiteral("All genres"), QStringLiteral("All bitrates"),
    QStringLiteral("Germany - 1204"), QStringLiteral("Jazz - 312"),
    QStringLiteral("Apply"), QStringLiteral("Close"), QStringLiteral("Cancel"),
    QStringLiteral("Play the last station when the program starts"), QStringLiteral("Start the program with the system"),
    QStringLiteral("Automation"), QStringLiteral("Use a proxy"), QStringLiteral("Address:"),
    QStringLiteral("The changes will be lost. Continue?"),
    140,
};

// Makes a T child of parent and tags it with a name through SetSkinDataName. main later reads that
// name back with SkinDataName to find the country box by its prefix.
template <typename T>
T* Named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    SetSkinDataName(widget, QString::fromLatin1(name));
    return widget;
}

// Makes a label with its own font and text colour, sized to its text by adjustSize before it is
// moved. The caller can therefore use its width at once, as Row does for the timer.
QLabel* Label(QWidget* parent, const QString& text, const QFont& font, const QColor& colour, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->adjustSize();
    label->move(x, y);
    return label;
}

// A station row as the rows place their controls: 45 high, colours by state.
QFrame* Row(QWidget* parent, int top, int width, const QColor& colour, const QString& title, const QString& info,
            const QColor& titleColour, const char* favouriteName, bool isFavourite, const char* bitrateName,
            const QString& picture, const QString& timer)
{
    auto* row = new QFrame(parent);
    row->setGeometry(0, top, width, 45);
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, colour);
    row->setPalette(palette);
    // The state picture is an animation; jumping to frame index 3 makes every screenshot show the
    // same still frame.
    if (!picture.isEmpty()) {
        auto* state = new QLabel(row);
        state->setGeometry(7, 7, 11, 11);
        QMovie* movie = SkinMovie(picture, state);
        state->setMovie(movie);
        movie->jumpToFrame(3);
    }
    // The timer is placed 6 px from the row's right edge, and its width plus 10 px is taken from
    // the space left for the title.
    int timerWidth = 0;
    if (!timer.isEmpty()) {
        QLabel* timerLabel = Label(row, timer, SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 10), titleColour, 0, 4);
        timerLabel->move(width - timerLabel->width() - 6, 4);
        timerWidth = timerLabel->width() + 10;
    }
    QLabel* titleLabel = Label(row, {}, SkinFont(QString::fromLatin1(KSegoeUIFontFamily), 12), titleColour, 24, 1);
    const QFontMetrics metrics(titleLabel->font());
    // The title is elided to the row width minus 24, 12 and 14 px and the timer's share. E.g. a
    // 356 px row with a 40 px timer (share 50) leaves 356 - 24 - 12 - 14 - 50 = 256 px.
    titleLabel->setText(metrics.elidedText(title, Qt::ElideRight, width - 24 - 12 - 14 - timerWidth));
    titleLabel->adjustSize();
    // bottom() is the title's last pixel row: +1 steps past it and +4 adds the gap, so the info
    // text and the favourite button start 5 px lower.
    const int infoTop = titleLabel->geometry().bottom() + 1 + 4;
    Label(row, info, SkinFont(QString::fromLatin1(KArialFontFamily), 8), QColor(109, 109, 109), 43, infoTop);
    auto* favourite = Named<QPushButton>(row, favouriteName);
    favourite->setCheckable(true);
    favourite->setChecked(isFavourite);
    favourite->adjustSize();
    favourite->move(24, infoTop);
    auto* bitrate = Named<QComboBox>(row, bitrateName);
    bitrate->addItems({QStringLiteral("128 kbps"), QStringLiteral("64 kbps")});
    // The bitrate box sits at a fixed x of 336 - 55 = 281, whatever the row width.
    bitrate->setGeometry(336 - 55, 25, 55, 15);
    return row;
}

QWidget* MainWindow(const TTexts& texts)
{
    auto* window = new QWidget;
    window->setFixedSize(373, 514);
    TSkin::ApplyMainSkin(window);

    auto* top = Named<QFrame>(window, "controls_panel");
    top->setGeometry(0, 0, 373, 35);
    int left = 0;
    // Each button goes 2 px after the previous one's right edge, which leaves a 1 px gap.
    // record_mode_button is moved 1 px back so that it touches the record button.
    for (const char* name : {"play_button", "stop_button", "record_button", "record_mode_button"}) {
        auto* button = Named<QPushButton>(top, name);
        button->setCheckable(true);
        button->adjustSize();
        const bool glued = QLatin1String(name) == QLatin1String("record_mode_button");
        button->move(glued ? left - 1 : left, 2);
        left = button->geometry().right() + 2;
    }
    // The first child button found, play_button, is checked, as if the player were playing.
    top->findChild<QPushButton*>()->setChecked(true);
    auto* gauge = Named<QProgressBar>(top, "volume_gauge");
    gauge->setRange(0, 160);
    gauge->setValue(texts.Volume);
    gauge->setTextVisible(false);
    gauge->setGeometry(373 - 85, 0, 87, 35);

    // The tabs take the width texts, not the captions; DrawTabCaptions writes the captions over
    // them after the screenshot.
    auto* pages = Named<QTabWidget>(window, "main_pagecontrol");
    pages->setGeometry(0, 35, 373, 514 - 35 - 59);
    // The tabs get the width texts, as the window gives them; the captions are drawn over them.
    for (const QString& width : texts.TabWidths)
        pages->addTab(new QWidget, width);
    QWidget* sheet = pages->widget(0);
    pages->show();
    auto* box = Named<QWidget>(sheet, "radio_scrollbox");
    box->setAttribute(Qt::WA_StyledBackground);
    // The scroll box leaves 17 px on the right for the scrollbar and 27 px at the bottom. The
    // scrollbar is 12 px wide at x 358 and inset 3 px at its top and bottom.
    box->setGeometry(0, 0, 373 - 17, pages->height() - 27);
    auto* bar = Named<QScrollBar>(sheet, "radio_scrollbar");
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setValue(20);
    bar->setGeometry(373 - 15, 3, 12, box->height() - 6);
    const int rowWidth = box->width();
    // Row background colours for plain, selected and playing rows. The favourite and bitrate names
    // passed with each row change by state as well, e.g. the _playing names on a playing row.
    const QColor plain(24, 30, 32), active(39, 49, 52), playing(12, 20, 23);
    // Six rows 45 px apart show each state: plain, playing with a reconnect countdown and timer,
    // selected, selected while recording with a red title and timer, playing while connecting, and
    // plain again.
    Row(box, 0, rowWidth, plain, texts.Title, texts.Info, QColor(212, 212, 212), "makefavourite_button", false,
        "select_bitrate_combobox", {}, {});
    Row(box, 45, rowWidth, playing, texts.Title, texts.Reconnect, Qt::white, "makefavourite_button_playing", true,
        "select_bitrate_playing_combobox", QStringLiteral("PlayingPicture"), QStringLiteral("12:07"));
    Row(box, 90, rowWidth, active, QStringLiteral("7. Jazz FM"), texts.Info, QColor(212, 212, 212),
        "makefavourite_selected_button", true, "select_bitrate_selected_combobox", {}, {});
    Row(box, 135, rowWidth, active, texts.Title, QStringLiteral("Daft Punk - Around The World"), QColor(240, 104, 104),
        "makefavourite_selected_button", false, "select_bitrate_selected_combobox", QStringLiteral("RecSelectedPicture"),
        QStringLiteral("03:41"));
    Row(box, 180, rowWidth, playing, QStringLiteral("12. Radio Paradise"), texts.Connecting, Qt::white,
        "makefavourite_button_playing", false, "select_bitrate_playing_combobox", QStringLiteral("RecPicture"), {});
    Row(box, 225, rowWidth, plain, QStringLiteral("301. SomaFM Groove Salad"), texts.Info, QColor(212, 212, 212),
        "makefavourite_button", true, "select_bitrate_combobox", {}, {});

    auto* bottom = Named<QFrame>(window, "bottom_controls_panel");
    bottom->setGeometry(0, 514 - 59, 373, 59);
    auto* title = Named<QLineEdit>(bottom, "title_edit");
    title->setGeometry(6, 5, 351, 19);
    // The trailing action puts the skin's clear icon inside the title field.
    title->addAction(SkinIcon(QStringLiteral("EditClearButton")), QLineEdit::TrailingPosition);
    // Three filter boxes 113 px wide with 6 px gaps, placed at x 6, 125 and 244; only the bitrate
    // box cannot be edited.
    const struct
    {
        const char* Name;
        QString Text;
        bool Editable;
    } boxes[] = {{"country_active_combobox", texts.Country, true},
                 {"genre_combobox", texts.AllGenres, true},
                 {"bitrate_combobox", texts.AllBitrates, false}};
    int comboLeft = 6;
    for (const auto& b : boxes) {
        auto* combo = Named<QComboBox>(bottom, b.Name);
        combo->setEditable(b.Editable);
        combo->addItem(b.Text);
        combo->setGeometry(comboLeft, 34, 113, 19);
        comboLeft += 113 + 6;
    }
    return window;
}

QWidget* CommonWindow(const TTexts& texts)
{
    auto* window = new QWidget;
    window->setFixedSize(533, 286);
    auto* sections = Named<QListWidget>(window, "listbox");
    sections->addItems({texts.Automation, texts.Proxy, QStringLiteral("English / Русский")});
    sections->setCurrentRow(0);
    sections->setGeometry(5, 5, 169, 241);
    auto* group = Named<QGroupBox>(window, "groupbox");
    group->setTitle(texts.Automation);
    group->setGeometry(181, 5, 347, 80);
    auto* autoplay = Named<QCheckBox>(group, "checkbox");
    autoplay->setText(texts.AutoPlay);
    autoplay->setChecked(true);
    autoplay->setGeometry(10, 20, 330, 20);
    auto* autorun = Named<QCheckBox>(group, "checkbox");
    autorun->setText(texts.Autorun);
    autorun->setGeometry(10, 45, 330, 20);
    auto* proxy = Named<QGroupBox>(window, "groupbox");
    proxy->setTitle(texts.Proxy);
    proxy->setCheckable(true);
    proxy->setGeometry(181, 92, 347, 70);
    // The label is created through Named and then found again with findChild, as the proxy group's
    // only QLabel, to set its place.
    Named<QLabel>(proxy, "stdlabel")->setText(texts.Address);
    proxy->findChild<QLabel*>()->setGeometry(10, 25, 60, 18);
    auto* address = Named<QLineEdit>(proxy, "edit");
    address->setText(QStringLiteral("proxy.example.org"));
    address->setGeometry(70, 24, 170, 20);
    auto* port = Named<QSpinBox>(proxy, "spinedit");
    port->setRange(0, 65535);
    port->setValue(3128);
    port->setGeometry(250, 24, 80, 20);
    auto* gauge = Named<QProgressBar>(window, "gauge");
    gauge->setValue(60);
    gauge->setGeometry(181, 175, 347, 14);
    auto* rich = Named<QTextBrowser>(window, "richedit");
    rich->setText(QStringLiteral("Kolvena 1.0"));
    rich->setGeometry(181, 200, 180, 46);
    auto* apply = Named<QPushButton>(window, "button");
    apply->setText(texts.Apply);
    apply->setGeometry(371, 253, 75, 25);
    auto* close = Named<QPushButton>(window, "button");
    close->setText(texts.Close);
    close->setGeometry(452, 253, 75, 25);
    // Close is disabled so that the disabled button look appears next to the enabled Apply.
    close->setEnabled(false);
    return window;
}

// Every state of the skinned buttons, favourite toggles, position bars and caption buttons.
QWidget* ControlStates()
{
    auto* window = new QWidget;
    window->setFixedSize(260, 150);
    TSkin::ApplyMainSkin(window);
    auto* panel = Named<QFrame>(window, "controls_panel");
    panel->setGeometry(0, 0, 260, 150);
    // Each state is set on the widget itself: hover through WA_UnderMouse and pressed through
    // setDown, so a screenshot shows it without any mouse.
    enum TState { stNormal, stHover, stPressed, stChecked, stDisabled };
    const auto apply = [](QPushButton* button, TState state) {
        button->setCheckable(true);
        button->setAttribute(Qt::WA_UnderMouse, state == stHover);
        button->setDown(state == stPressed);
        button->setChecked(state == stChecked);
        button->setEnabled(state != stDisabled);
    };
    // Four lines of five states each, 42 px apart across and 33 px down, starting at y 2, 35, 68
    // and 101.
    int y = 2;
    for (const char* name : {"play_button", "stop_button", "record_button", "record_mode_button"}) {
        int x = 2;
        for (TState state : {stNormal, stHover, stPressed, stChecked, stDisabled}) {
            auto* button = Named<QPushButton>(panel, name);
            apply(button, state);
            button->adjustSize();
            button->move(x, y);
            x += 42;
        }
        y += 33;
    }
    const struct
    {
        const char* Name;
        QColor Row;
    } favourites[] = {{"makefavourite_button", QColor(24, 30, 32)},
                      {"makefavourite_button_playing", QColor(12, 20, 23)},
                      {"makefavourite_selected_button", QColor(39, 49, 52)}};
    // Three 14 px strips at x 215, 230 and 245 take the plain, playing and selected row colours.
    // Each holds its favourite button in normal, checked and hover state, 16 px apart.
    int x = 215;
    for (const auto& f : favourites) {
        auto* row = new QFrame(panel);
        row->setGeometry(x, 2, 14, 60);
        row->setAutoFillBackground(true);
        QPalette palette = row->palette();
        palette.setColor(QPalette::Window, f.Row);
        row->setPalette(palette);
        int top = 2;
        for (TState state : {stNormal, stChecked, stHover}) {
            auto* button = Named<QPushButton>(row, f.Name);
            apply(button, state);
            button->adjustSize();
            button->move(1, top);
            top += 16;
        }
        x += 15;
    }
    // The track bars share the last line at y 136, 66 px apart.
    y = 136;
    x = 2;
    for (const char* name : {"mp3_trackbar", "mp3_playing_trackbar", "mp3_selected_trackbar"}) {
        auto* bar = Named<QSlider>(panel, name);
        bar->setOrientation(Qt::Horizontal);
        bar->setRange(0, 100);
        bar->setValue(40);
        bar->setGeometry(x, y, 60, 12);
        x += 66;
    }
    x = 215;
    // The hover copy of each caption button sits 20 px right of the normal one. name[0] picks the
    // line: 70 for minimizetotray_stdbutton, 92 for close_stdbutton. setCheckable(false) undoes
    // what apply set.
    for (const char* name : {"minimizetotray_stdbutton", "close_stdbutton"}) {
        for (TState state : {stNormal, stHover}) {
            auto* button = Named<QPushButton>(panel, name);
            apply(button, state);
            button->setCheckable(false);
            button->adjustSize();
            button->move(x + (state == stHover ? 20 : 0), name[0] == 'm' ? 70 : 92);
        }
    }
    return window;
}

// Paints the skin's pictures on a 640 by 200 sheet. DefaultIcon appears in six sizes along the
// top. Lower down come the three window icons at 48 and 16 px and the three tray pictures at 32,
// 16 and 22 px. From x 420, every frame of the four animations fills a line of 20 px cells.
QImage Pictures()
{
    QImage sheet(640, 200, QImage::Format_RGB32);
    sheet.fill(QColor(24, 30, 32));
    QPainter painter(&sheet);
    int x = 4;
    for (int size : {16, 24, 32, 48, 64, 128})
        for (const char* name : {"DefaultIcon"}) {
            painter.drawPixmap(x, 4, SkinIcon(QString::fromLatin1(name)).pixmap(size, size));
            x += size + 6;
        }
    x = 4;
    for (const char* name : {"DefaultIcon", "PlayingIcon", "RecordingIcon"}) {
        painter.drawPixmap(x, 136, SkinIcon(QString::fromLatin1(name)).pixmap(48, 48));
        painter.drawPixmap(x + 52, 136, SkinIcon(QString::fromLatin1(name)).pixmap(16, 16));
        x += 80;
    }
    for (int i = 0; i < 3; ++i) {
        painter.drawPixmap(x, 136, TrayPicture(i).pixmap(32, 32));
        painter.drawPixmap(x, 172, TrayPicture(i).pixmap(16, 16));
        painter.drawPixmap(x + 20, 172, TrayPicture(i).pixmap(22, 22));
        x += 50;
    }
    int y = 4;
    for (const char* name : {"PlayingPicture", "PlayingSelectedPicture", "RecPicture", "RecSelectedPicture"}) {
        // The movie has no parent here, so it is deleted by hand once all its frames are drawn.
        QMovie* movie = SkinMovie(QString::fromLatin1(name), nullptr);
        for (int i = 0; i < movie->frameCount(); ++i) {
            movie->jumpToFrame(i);
            painter.drawImage(QRect(420 + i * 21, y, 20, 20), movie->currentImage());
        }
        delete movie;
        y += 24;
    }
    return sheet;
}

// Shows the widget and processes events once so that it is laid out and styled before grab renders
// it into the file.
void Save(QWidget* widget, const QString& path)
{
    widget->show();
    QApplication::processEvents();
    widget->grab().save(path);
}

// Draws the tab captions over the tabs, as the main window does.
void DrawTabCaptions(QWidget* main, const TTexts& texts, const QString& path)
{
    // Grabs the main window again and paints each caption centred in its tab, 3 px up from the
    // bottom, white for the current tab and grey-blue for the others. It then overwrites the file
    // Save wrote.
    QImage shot = main->grab().toImage();
    const QTabBar* tabs = main->findChild<QTabBar*>();
    QPainter painter(&shot);
    painter.setFont(SkinPixelFont(QString::fromLatin1(KSegoeUIFontFamily), 12));
    for (int i = 0; i < tabs->count(); ++i) {
        painter.setPen(i == tabs->currentIndex() ? QColor(Qt::white) : QColor(0x8a, 0x9a, 0x9d));
        // tabRect is in tab-bar coordinates, and mapTo adds the bar's offset in the main window so
        // the text lands on the grabbed image.
        const QRect rect = tabs->tabRect(i).translated(tabs->mapTo(main, QPoint(0, 0)));
        painter.drawText(rect.adjusted(0, 0, 0, -3), Qt::AlignCenter, texts.TabCaptions.at(i));
    }
    painter.end();
    shot.save(path);
}

} // namespace

int main(int argc, char** argv)
{
    PrepareTestEnvironment();
    QApplication application(argc, argv);
    // Exactly one argument, the output folder, is required; otherwise the program returns 2.
    if (argc != 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    TSkin::Initialize(application, QString());
    // Runs every per-language screenshot once for each language; the file names end in -ru or -en.
    for (const auto& [texts, suffix] : {std::pair{&KRussian, "ru"}, std::pair{&KEnglish, "en"}}) {
        QWidget* main = MainWindow(*texts);
        const QString mainPath = out.filePath(QStringLiteral("main-%1.png").arg(QLatin1String(suffix)));
        Save(main, mainPath);
        DrawTabCaptions(main, *texts, mainPath);
        const QTabBar* tabs = main->findChild<QTabBar*>();
        // right() + 1 of the last tab is the width all tabs take, printed for comparison with the
        // window's 373 px.
        std::printf("%s: tabs %d wide of 373\n", suffix, tabs->tabRect(tabs->count() - 1).right() + 1);
        const QImage shot(mainPath);
        // Enlarged crops of the saved image: the top 70 px, the bottom panel and the first rows at
        // three times size, and the scrollbar strip at six times.
        shot.copy(0, 0, 373, 70).scaled(373 * 3, 70 * 3).save(out.filePath(QStringLiteral("zoom-top-%1.png").arg(QLatin1String(suffix))));
        shot.copy(0, 514 - 59, 373, 59).scaled(373 * 3, 59 * 3).save(out.filePath(QStringLiteral("zoom-bottom-%1.png").arg(QLatin1String(suffix))));
        shot.copy(0, 61, 373, 100).scaled(373 * 3, 100 * 3).save(out.filePath(QStringLiteral("zoom-rows-%1.png").arg(QLatin1String(suffix))));
        shot.copy(373 - 30, 56, 30, 60).scaled(30 * 6, 60 * 6).save(out.filePath(QStringLiteral("zoom-scrollbar-%1.png").arg(QLatin1String(suffix))));
        // The country box is found by the prefix of its data name, as set in MainWindow; the loop
        // keeps the last match.
        QComboBox* country = nullptr;
        for (QComboBox* combo : main->findChildren<QComboBox*>())
            if (SkinDataName(combo).startsWith(QLatin1String("country")))
                country = combo;
        country->clear();
        country->addItems({texts->AllCountries, QStringLiteral("Австрия - 310"), QStringLiteral("Бельгия - 95"), texts->Country});
        // Index 3 is texts->Country, so the open list shows it selected after the other three
        // entries. The popup window is fixed at 200 px before it opens, so the grab has a known
        // width.
        country->setCurrentIndex(3);
        country->view()->window()->setFixedWidth(200);
        country->showPopup();
        QApplication::processEvents();
        country->view()->window()->grab().save(out.filePath(QStringLiteral("combo-open-%1.png").arg(QLatin1String(suffix))));
        country->hidePopup();
        QWidget* common = CommonWindow(*texts);
        Save(common, out.filePath(QStringLiteral("common-%1.png").arg(QLatin1String(suffix))));
        // The last argument pairs the Cancel button with the language's text.
        TSkinnedMessageBox box(QMessageBox::Question, QStringLiteral("Kolvena"), texts->Question,
                               QMessageBox::Ok | QMessageBox::Cancel, {{QMessageBox::Cancel, texts->Cancel}});
        Save(&box, out.filePath(QStringLiteral("messagebox-%1.png").arg(QLatin1String(suffix))));
        // The menu is a child of main, so deleting main at the end of the round deletes the menu
        // too.
        auto* menu = new QMenu(main);
        menu->addAction(texts->AutoPlay)->setCheckable(true);
        menu->actions().first()->setChecked(true);
        menu->addSeparator();
        menu->addAction(texts->Apply);
        menu->addAction(texts->Close)->setEnabled(false);
        Save(menu, out.filePath(QStringLiteral("menu-%1.png").arg(QLatin1String(suffix))));
        // common has no parent and must be deleted on its own, while the message box goes out of
        // scope with the round.
        delete main;
        delete common;
    }
    // These sheets do not depend on language, so they are made once, after both rounds.
    QWidget* states = ControlStates();
    Save(states, out.filePath(QStringLiteral("controls-states.png")));
    states->grab().toImage().scaled(260 * 3, 150 * 3).save(out.filePath(QStringLiteral("zoom-controls-states.png")));
    delete states;
    const QImage pictures = Pictures();
    pictures.save(out.filePath(QStringLiteral("pictures.png")));
    // Copies the whole 640 by 200 sheet and scales it to twice its size.
    pictures.copy(0, 0, 640, 200).scaled(640 * 2, 200 * 2).save(out.filePath(QStringLiteral("zoom-pictures.png")));
    return 0;
}
