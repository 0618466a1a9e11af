#pragma once

#include <span>

// Which of the two skins holds a control's rules: the main window's (the main window, its panels,
// lists, rows and filter boxes) or the common one (every other window, the dialogs and the message box).
enum class TSkinKind
{
    skMain,
    skCommon,
};

// One skin-data name the program's controls use, the skin that styles it and the Qt class the rules
// of that name are written for (a control of another class gets the name's colours but not its
// sub-control parts: arrows, handles, chunks, indicators).
struct TSkinDataNameInfo
{
    const char* Name;
    TSkinKind Skin;
    const char* WidgetClass;
};

// Every skin-data name the program uses, each with at least one rule in its skin. A control that
// draws itself finds the colour its rule gives in its palette (Text, ButtonText, WindowText) and the
// rule's font as its font.
//
// Main skin:
//   "controls_panel", "bottom_controls_panel"                          QFrame (the top and bottom panels)
//   "play_button", "stop_button", "record_button", "record_mode_button" QPushButton, checkable, flat; the
//        skin sizes them (call adjustSize() after setting the name): 38 x 31, and 15 x 31 for the
//        record-mode button; normal, hover, pressed, checked (down) and disabled looks
//   "volume_gauge"                                                     QProgressBar, text hidden, 87 x 35
//        (geometry set by the window); the bar's travel runs from x = 2 to x = 85 (2 pixels of edge,
//        83 of travel); the groove marks full volume at 130 of 160
//   "main_pagecontrol"                                                 QTabWidget; the skin gives the
//        tabs their 26-pixel height, their width (from the width texts the window gives them as
//        tab texts, which are not drawn) and backgrounds; the window draws the captions over them
//        (suggested colours: #8a9a9d, #ffffff on the selected tab)
//   "radio_scrollbar"                                                  QScrollBar, vertical, 12 wide
//   "radio_scrollbox"                                                  QWidget holding the rows (give it
//        Qt::WA_StyledBackground) or QScrollArea
//   "country_combobox", "country_active_combobox",
//   "genre_combobox", "genre_active_combobox"                          QComboBox, editable, 113 x 19
//   "bitrate_combobox", "bitrate_active_combobox",
//   "time_combobox", "time_active_combobox"                            QComboBox, not editable, 113 x 19
//   "title_edit", "title_active_edit"                                  QLineEdit, 351 x 19, with the
//        clear-button action (picture "EditClearButton")
//   "makefavourite_button", "makefavourite_button_playing",
//   "makefavourite_selected_button"                                    QPushButton, checkable, 12 x 11
//        (checked: a favourite)
//   "select_bitrate_combobox", "select_bitrate_playing_combobox",
//   "select_bitrate_selected_combobox"                                 QComboBox, not editable, 55 x 15;
//        the rules give the text colour and a transparent field, the row draws the value itself
//   "mp3_trackbar", "mp3_playing_trackbar", "mp3_selected_trackbar"    QSlider, horizontal, 12 high
//   "minimizetotray_stdbutton", "close_stdbutton"                      QPushButton, 17 x 17 (caption
//        buttons, for a window that draws its own caption)
//   "caption_panel", "caption_label", "sysmenu_stdbutton"              QFrame, QLabel and QPushButton of
//        the caption bar the main window draws itself (the system-menu button opens the system menu)
//
// Common skin:
//   "button"       QPushButton (at least 48 wide; 11-pixel text)
//   "stdlabel"     QLabel (white text)
//   "edit"         QLineEdit (a light field with black text)
//   "buttonedit"   QLineEdit with a trailing action
//   "checkbox"     QCheckBox
//   "groupbox"     QGroupBox (also checkable: a check box in its title)
//   "listbox"      QListWidget (rows of 20)
//   "langList"     QListWidget (rows of 20)
//   "spinedit"     QSpinBox
//   "richedit"     QTextBrowser
//   "gauge"        QProgressBar, text hidden, 14 high
//   "caption_panel", "caption_label"  also here: the caption a dialog draws itself
std::span<const TSkinDataNameInfo> SkinDataNames();
