#pragma once

#include <functional>

#include <QString>

class QObject;

// Asks the desktop's file manager to open the folder of a file with the file selected, through the
// org.freedesktop.FileManager1 service of the session bus (a file manager that offers it may be started
// by the bus for the call). The call does not wait: Done runs later on Context's thread with true when
// the service took the request, or with false when there is no session bus, no such service, or it
// answered with an error; the caller then opens the folder by other means. Done is dropped when Context
// is destroyed first. Call on a thread with an event loop (the user-interface thread).
void ShowItemInFileManager(const QString& FilePath, QObject* Context, std::function<void(bool Shown)> Done);
