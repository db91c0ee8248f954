// The profile store.
#include "app/Profile.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QMap>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <sys/stat.h>

#include <cerrno>

namespace {
const QString kRecentSection = QStringLiteral("Recent File List");
const QString kSettingsSection = QStringLiteral("Settings");
const QString kPreviewPagesKey = QStringLiteral("Settings/PreviewPages");
// Pages side by side in a print preview; 0 is the platform's default. More
// than a few is no setting anyone made.
constexpr int kMaxPreviewPages = 9;

// A plain INI: section names stand in the file as they are named ("[Recent
// File List]", where Qt's own INI form would write %20 for each blank).
// Values are single lines of text; lines that are neither a section nor a
// key=value pair are skipped.
bool ReadPlainIni(QIODevice& device, QSettings::SettingsMap& map) {
    QString section;
    while (!device.atEnd()) {
        QString line = QString::fromUtf8(device.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || section.isEmpty()) continue;
        QString key = line.left(equals).trimmed();
        if (!key.contains(QLatin1Char('/'))) map.insert(section + QLatin1Char('/') + key, line.mid(equals + 1).trimmed());
    }
    return true;
}

bool WritePlainIni(QIODevice& device, const QSettings::SettingsMap& map) {
    QMap<QString, QStringList> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        int slash = it.key().indexOf(QLatin1Char('/'));
        if (slash <= 0) continue;
        QString value = it.value().toString();
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        sections[it.key().left(slash)].append(it.key().mid(slash + 1) + QLatin1Char('=') + value);
    }
    QByteArray text;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!text.isEmpty()) text += '\n';
        text += '[' + it.key().toUtf8() + "]\n";
        for (const QString& line : it.value()) text += line.toUtf8() + '\n';
    }
    return device.write(text) == text.size();
}

// Longer texts are no camera anyone chose.
constexpr int kMaxCameraChars = 4096;
const QString kFitToWindowKey = QStringLiteral("Settings/FitToWindow");
const QString kCameraKey = QStringLiteral("Settings/Camera");
const QString kCameraNameKey = QStringLiteral("Settings/CameraName");

// 0 or 1; anything else is the default.
bool ReadSwitch(QSettings& store, const QString& key, bool fallback) {
    const QString text = store.value(key).toString();
    if (text == QLatin1String("0")) return false;
    if (text == QLatin1String("1")) return true;
    return fallback;
}

// A single line of printable text of a sane length; anything else is "".
QString ReadText(QSettings& store, const QString& key) {
    const QString text = store.value(key).toString();
    if (text.size() > kMaxCameraChars) return {};
    for (QChar c : text)
        if (c.category() == QChar::Other_Control) return {};
    return text;
}

QSettings::Format PlainIniFormat() {
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), ReadPlainIni, WritePlainIni);
    return format;
}


}  // namespace

QString ProfilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/ninelight/ninelight.ini");
}

namespace {

bool IsProfileUsable(const QString& path) {
    struct stat st {};
    // Missing is fine (it is written later); a pipe or a device in its place
    // would block the program on the first read.
    return stat(QFile::encodeName(path).constData(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

int ReadCount(QSettings& store, const QString& key, int lowest, int highest, int fallback) {
    bool ok = false;
    const int value = store.value(key, fallback).toInt(&ok);
    return ok && value >= lowest && value <= highest ? value : fallback;
}
}  // namespace

ProfileSettings LoadProfile(const QString& path, int recentFileCount) {
    ProfileSettings settings;
    if (!IsProfileUsable(path)) return settings;
    QSettings store(path, PlainIniFormat());
    if (store.status() != QSettings::NoError) return settings;
    store.beginGroup(kRecentSection);
    for (int i = 1; i <= recentFileCount; ++i) {
        QString file = store.value(QStringLiteral("File%1").arg(i)).toString();
        // Longer than any path the system can open: no file, and a menu entry
        // of millions of pixels.
        if (QFile::encodeName(file).size() > kMaxRecentPathBytes) continue;
        if (!file.isEmpty() && !settings.recentFiles.contains(file)) settings.recentFiles.append(file);
    }
    store.endGroup();
    settings.previewPages = ReadCount(store, kPreviewPagesKey, 0, kMaxPreviewPages, 0);
    settings.engine = store.value(kSettingsSection + QStringLiteral("/Engine")).toString();
    settings.fitToWindow = ReadSwitch(store, kFitToWindowKey, false);
    settings.camera = ReadText(store, kCameraKey);
    settings.cameraName = ReadText(store, kCameraNameKey);
    return settings;
}

bool SaveProfile(const QString& path, const ProfileSettings& settings, int recentFileCount) {
    if (!IsProfileUsable(path)) return false;  // what stands there is not ours to replace
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings store(path, PlainIniFormat());
    store.beginGroup(kRecentSection);
    for (int i = 1; i <= recentFileCount; ++i) {
        QString key = QStringLiteral("File%1").arg(i);
        if (i <= settings.recentFiles.size())
            store.setValue(key, settings.recentFiles[i - 1]);
        else
            store.remove(key);
    }
    store.endGroup();
    // Written only when set, so an untouched profile stays as it was; a value
    // that was read as the default because it was out of range goes.
    if (settings.previewPages != 0)
        store.setValue(kPreviewPagesKey, settings.previewPages);
    else if (store.contains(kPreviewPagesKey) && ReadCount(store, kPreviewPagesKey, 0, kMaxPreviewPages, -1) < 0)
        store.remove(kPreviewPagesKey);
    if (!settings.engine.isEmpty()) store.setValue(kSettingsSection + QStringLiteral("/Engine"), settings.engine);
    if (settings.fitToWindow)
        store.setValue(kFitToWindowKey, 1);
    else
        store.remove(kFitToWindowKey);
    if (settings.camera.isEmpty() && settings.cameraName.isEmpty()) {
        store.remove(kCameraKey);
        store.remove(kCameraNameKey);
    } else {
        store.setValue(kCameraKey, settings.camera);
        store.setValue(kCameraNameKey, settings.cameraName);
    }
    store.sync();
    return store.status() == QSettings::NoError;
}
