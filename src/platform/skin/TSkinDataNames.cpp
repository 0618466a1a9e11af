/*
 * Holds the fixed list of skin-data names and hands it out as a read-only span. Each entry gives a
 * name, the skin that styles it and the Qt class its rules are written for. The table is a
 * constexpr array of string literals, so the span and its pointers stay valid for the whole run
 * and no copy is made.
 */
#include "platform/skin/TSkinDataNames.h"

namespace {

// Main-skin entries come first, then the common ones. Each name appears once, so a lookup by name
// finds a single skin, even for caption_panel and caption_label. The texts must match the names
// used in the style-sheet rules and in SetSkinDataName calls.
constexpr TSkinDataNameInfo KSkinDataNames[] = {
    {"controls_panel", TSkinKind::skMain, "QFrame"},
    {"bottom_controls_panel", TSkinKind::skMain, "QFrame"},
    {"play_button", TSkinKind::skMain, "QPushButton"},
    {"stop_button", TSkinKind::skMain, "QPushButton"},
    {"record_button", TSkinKind::skMain, "QPushButton"},
    {"record_mode_button", TSkinKind::skMain, "QPushButton"},
    {"volume_gauge", TSkinKind::skMain, "QProgressBar"},
    {"main_pagecontrol", TSkinKind::skMain, "QTabWidget"},
    {"radio_scrollbar", TSkinKind::skMain, "QScrollBar"},
    {"radio_scrollbox", TSkinKind::skMain, "QWidget"},
    {"country_combobox", TSkinKind::skMain, "QComboBox"},
    {"country_active_combobox", TSkinKind::skMain, "QComboBox"},
    {"genre_combobox", TSkinKind::skMain, "QComboBox"},
    {"genre_active_combobox", TSkinKind::skMain, "QComboBox"},
    {"bitrate_combobox", TSkinKind::skMain, "QComboBox"},
    {"bitrate_active_combobox", TSkinKind::skMain, "QComboBox"},
    {"time_combobox", TSkinKind::skMain, "QComboBox"},
    {"time_active_combobox", TSkinKind::skMain, "QComboBox"},
    {"title_edit", TSkinKind::skMain, "QLineEdit"},
    {"title_active_edit", TSkinKind::skMain, "QLineEdit"},
    {"makefavourite_button", TSkinKind::skMain, "QPushButton"},
    {"makefavourite_button_playing", TSkinKind::skMain, "QPushButton"},
    {"makefavourite_selected_button", TSkinKind::skMain, "QPushButton"},
    {"select_bitrate_combobox", TSkinKind::skMain, "QComboBox"},
    {"select_bitrate_playing_combobox", TSkinKind::skMain, "QComboBox"},
    {"select_bitrate_selected_combobox", TSkinKind::skMain, "QComboBox"},
    {"mp3_trackbar", TSkinKind::skMain, "QSlider"},
    {"mp3_playing_trackbar", TSkinKind::skMain, "QSlider"},
    {"mp3_selected_trackbar", TSkinKind::skMain, "QSlider"},
    {"minimizetotray_stdbutton", TSkinKind::skMain, "QPushButton"},
    {"close_stdbutton", TSkinKind::skMain, "QPushButton"},
    {"caption_panel", TSkinKind::skMain, "QFrame"},
    {"caption_label", TSkinKind::skMain, "QLabel"},
    {"sysmenu_stdbutton", TSkinKind::skMain, "QPushButton"},
    {"button", TSkinKind::skCommon, "QPushButton"},
    {"stdlabel", TSkinKind::skCommon, "QLabel"},
    {"edit", TSkinKind::skCommon, "QLineEdit"},
    {"buttonedit", TSkinKind::skCommon, "QLineEdit"},
    {"checkbox", TSkinKind::skCommon, "QCheckBox"},
    {"groupbox", TSkinKind::skCommon, "QGroupBox"},
    {"listbox", TSkinKind::skCommon, "QListWidget"},
    {"langList", TSkinKind::skCommon, "QListWidget"},
    {"spinedit", TSkinKind::skCommon, "QSpinBox"},
    {"richedit", TSkinKind::skCommon, "QTextBrowser"},
    {"gauge", TSkinKind::skCommon, "QProgressBar"},
};

} // namespace

// The array converts implicitly to a span over all of its entries.
std::span<const TSkinDataNameInfo> SkinDataNames()
{
    return KSkinDataNames;
}
