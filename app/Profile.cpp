// The profile store.
#include "app/Profile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
const QString kSettingsSection = QStringLiteral("Settings");
}  // namespace

QString ProfilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ninelight/ninelight.ini");
}

ProfileSettings LoadProfile(const QString& path, int recentFileCount) {
    ProfileSettings settings;
    QSettings store(path, QSettings::IniFormat);
    if (store.status() != QSettings::NoError) return settings;
    store.beginGroup(kRecentSection);
    for (int i = 1; i <= recentFileCount; ++i) {
        QString file = store.value(QStringLiteral("File%1").arg(i)).toString();
        if (!file.isEmpty() && !settings.recentFiles.contains(file)) settings.recentFiles.append(file);
    }
    store.endGroup();
    bool ok = false;
    int pages = store.value(kSettingsSection + QStringLiteral("/PreviewPages"), 0).toInt(&ok);
    settings.previewPages = ok ? pages : 0;
    return settings;
}

bool SaveProfile(const QString& path, const ProfileSettings& settings, int recentFileCount) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings store(path, QSettings::IniFormat);
    store.beginGroup(kRecentSection);
    for (int i = 1; i <= recentFileCount; ++i) {
        QString key = QStringLiteral("File%1").arg(i);
        if (i <= settings.recentFiles.size())
            store.setValue(key, settings.recentFiles[i - 1]);
        else
            store.remove(key);
    }
    store.endGroup();
    // Written only when set, so an untouched profile stays as it was.
    if (settings.previewPages != 0) store.setValue(kSettingsSection + QStringLiteral("/PreviewPages"), settings.previewPages);
    store.sync();
    return store.status() == QSettings::NoError;
}
