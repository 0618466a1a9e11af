#pragma once

#include <QString>

// Starting the program when the person logs in to the desktop: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/kolvena.desktop, whose Exec starts the running executable without
// arguments (an ordinary start).
namespace TApplicationAutorun {

// Empty when the configuration folder cannot be resolved (then autostart is off and cannot be set).
QString AutorunFilePath();

// True when the entry exists, whatever program it starts.
bool IsAutorunEnabled();

// On: writes the entry for the executable (atomically: an entry that was there stays whole when the
// write fails). Off: removes the entry. False when that could not be done or the executable's path
// cannot be written into an entry (it holds a control character).
bool SetAutorunEnabled(bool isEnabled, const QString& executablePath);

// The Exec value that starts the program at that path: the path quoted, with the characters the
// desktop entry format reserves escaped.
QString ExecValue(const QString& executablePath);

} // namespace TApplicationAutorun
