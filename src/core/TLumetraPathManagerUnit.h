#pragma once

#include <QString>

// Every file and folder the program reads or writes. Paths are built afresh on every call; folder
// paths end with "/". Only GetRandomTempFilePath creates anything (the temp folder).
class TLumetraPathManager
{
public:
    TLumetraPathManager() = delete;

    static QString GetUserDataFolderPath();   // $XDG_DATA_HOME/Kolvena/
    static QString GetLocalDataFolderPath();  // $XDG_CACHE_HOME/Kolvena/
    // $TMPDIR/Kolvena-<uid>/, this user's alone; $XDG_CACHE_HOME/Kolvena/tmp/ when that name is taken by
    // anything but this user's own folder (the temporary folder is shared by every user).
    static QString GetTempFolderPath();
    static QString GetApplicationFolderPath(); // the executable's folder
    static QString GetDefaultMusicFolderPath(); // music folder + Kolvena/
    // Files shipped with the program are beside the executable, or, installed, in <prefix>/share/kolvena/
    // while the executable is in <prefix>/bin/ (taken when the folder beside the executable is missing).
    static QString GetLanguagesFolderPath();  // executable's folder + Lang/
    // Data shipped with the program (catalogue files and empty templates): executable's folder + Data/
    static QString GetApplicationDataFolderPath();

    static QString GetLameFilePath();
    static QString GetBufferFilePath();
    static QString GetEncodedBufferFilePath();

    static QString GetStationsDBFilePath();
    static QString GetFavouritesDBFilePath();
    static QString GetHistoryDBFilePath();
    static QString GetUserStationsDBFilePath();
    static QString GetCountryDBFilePath();
    static QString GetGenreDBFilePath();

    static QString GetStationsDBBackupFilePath();
    static QString GetFavouritesDBBackupFilePath();
    static QString GetHistoryDBBackupFilePath();
    static QString GetUserStationsDBBackupFilePath();

    static QString GetEmptyFavouritesDBFilePath();
    static QString GetEmptyHistoryDBFilePath();
    static QString GetEmptyUserStationsDBFilePath();

    // Temp folder + 8 random upper-case hexadecimal digits; creates the temp folder when missing and
    // closes it to other users (mode 0700).
    static QString GetRandomTempFilePath();
};
