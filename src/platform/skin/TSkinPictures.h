#pragma once

#include <span>

#include <QIcon>
#include <QPixmap>
#include <QString>

class QMovie;
class QObject;

// The program's pictures, compiled into the skin's Qt resource (made at build time from the sources in
// resources/artwork/). Names:
//   "DefaultIcon", "PlayingIcon", "RecordingIcon"   application icons, 16, 24, 32, 48, 64, 128, 256 px
//   "TrayIdle", "TrayPlaying", "TrayRecording"      the tray pictures (image list index 0, 1, 2),
//                                                   16, 22, 24, 32 px
//   "PlayingPicture", "PlayingSelectedPicture",
//   "RecPicture", "RecSelectedPicture"              11 x 11 looping GIF animations of a row's state;
//        "...Selected..." is drawn on the active row's colour (39, 49, 52), the others on the playing
//        row's colour (12, 20, 23); the recording ones blink
//   "EditClearButton"                               12 x 12, the title edit's clear button
//   the glyphs the skins' rules use (buttons in their states, arrows, check marks, favourite stars)
//        under the same resource folder; SkinPicturePath gives their paths.
// Every lookup is by name; an unknown name gives a null pixmap, an empty icon or a null movie.

// The resource path of a picture: ":/skin/pictures/<name>.png", or ".gif" for the animations.
QString SkinPicturePath(const QString& name);

// The picture at its natural size (the largest one for the multi-size icons).
QPixmap SkinPixmap(const QString& name);

// The icon of a picture with every size it has (the application and tray icons have several).
QIcon SkinIcon(const QString& name);

// The tray picture of image-list index 0 (idle), 1 (playing) or 2 (recording); index 0 for others.
QIcon TrayPicture(int index);

// A new looping movie of one of the four state animations, owned by parent, not started; null for
// a name that is not an animation. Show it in a QLabel with setMovie and start() it.
QMovie* SkinMovie(const QString& name, QObject* parent);

// Every picture name the resource holds with its size in pixels (the largest for multi-size icons);
// for tests and for the gallery.
struct TSkinPictureInfo
{
    const char* Name;
    int Width;
    int Height;
};
std::span<const TSkinPictureInfo> SkinPictures();
