#pragma once

#include <QString>

// The desktop's well-known folders, resolved freshly on every call and never created here.
// Each returns the folder without a trailing separator, or an empty string when it cannot be resolved.
namespace TShellFolders {

enum class TShellFolder
{
    sfAppData,      // per-user application data: $XDG_DATA_HOME, default ~/.local/share
    sfLocalAppData, // per-user, machine-local data: $XDG_CACHE_HOME, default ~/.cache
    sfMusic,        // the user's music folder: XDG_MUSIC_DIR, user-dirs.dirs, default ~/Music
    sfConfig,       // per-user configuration: $XDG_CONFIG_HOME, default ~/.config
};

QString GetFolder(TShellFolder folder);

// $TMPDIR, or /tmp when unset or empty.
QString GetTempFolder();

// $XDG_RUNTIME_DIR when set; otherwise a private folder /tmp/kolvena-runtime-<uid> (created, mode 0700).
QString GetRuntimeFolder();

// The temporary folder of this user alone: <temp folder>/<Name>-<uid>, or <local app data>/<Name>/tmp
// when something that is not this user's own folder already has that name (another user's folder made
// first, a link, a file). Ends without a separator; not created here (see MakePrivateFolder).
QString GetUserTempFolder(const QString& name);

// Creates the folder (with its missing parents) unless it exists, and closes it to everyone but its owner
// (mode 0700). True when it is then a folder, not a link, owned by this user; false otherwise, and then
// nothing is changed in what another user owns.
bool MakePrivateFolder(const QString& path);

// Folder of the running executable, ending with "/".
QString GetExecutableFolder();

// Path of the running executable.
QString GetExecutablePath();

} // namespace TShellFolders
