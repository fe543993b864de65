// AppPaths: where the application folder, its Resources, the decoder library
// and the configuration folder are.  The application folder is the parent of
// the executable's folder (MerivaneDGPS/bin/merivane-dgps -> MerivaneDGPS/).
//
// Tests point every location at temporary folders with the set* overrides,
// so no test ever touches the user's home.  Used from the UI thread.
#pragma once

#include <QString>

class AppPaths {
public:
    // Folder that holds bin/, lib/ and Resources/ ("beside the application").
    static QString applicationFolder();
    static QString resourcesFolder();
    // Absolute path of libbeaconcore.so inside the application folder.
    static QString libraryPath();
    // Folder of the preferences file ("MerivaneDGPS Prefs").
    static QString configFolder();

    static void setApplicationFolder(const QString &path);
    static void setLibraryPath(const QString &path);
    static void setConfigFolder(const QString &path);
    static void resetOverrides();
};
