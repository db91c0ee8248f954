// The profile store: the recent-file list and the "Settings" section, kept
// as an INI file in the user's configuration folder.
#pragma once

#include <QString>
#include <QStringList>

// <configuration folder>/ninelight/ninelight.ini
QString ProfilePath();

// Recent-file entries longer than a path can be are dropped.
inline constexpr int kMaxRecentPathBytes = 4096;

struct ProfileSettings {
    QStringList recentFiles;  // newest first
    int previewPages = 0;
    QString engine;  // "classic" or "robust"; anything else means the default (robust)
    // The view's own settings, in "Settings" beside the platform's.
    bool fitToWindow = false;  // the picture scaled to the window
    QString camera;            // the source last chosen, as --camera names it; "" none
    QString cameraName;        // its name as listed (webcams are renumbered when replugged)
};

// Whatever cannot be read (no file, a corrupt file, a pipe or a device in
// its place, a value out of range) gives the defaults.
ProfileSettings LoadProfile(const QString& path, int recentFileCount);
// False when the file cannot be written (or is not a regular file, which is
// left alone); the running program is unaffected.
bool SaveProfile(const QString& path, const ProfileSettings& settings, int recentFileCount);
