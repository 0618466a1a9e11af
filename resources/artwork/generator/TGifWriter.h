#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Writes opaque frames as a looping animated GIF. Every frame gets a local colour table of its own
// exact colours, so a frame may hold at most 256 different colours (an 11 x 11 frame holds at most
// 121); frames are not dithered or quantised. Returns an empty array when a frame has more colours
// or the frames differ in size.
QByteArray WriteLoopingGif(const QList<QImage>& frames, int delayCentiseconds);
