// The recent-file list.
#include "app/RecentFileList.h"

#include <QDir>
#include <QFileInfo>

// Keeps distinct paths, newest first, cut to size_. Add stores absolute paths, so one file reached
// by different relative paths has one entry.
void CRecentFileList::Add(const QString& path) {
    QString absolute = QFileInfo(path).absoluteFilePath();
    paths_.removeAll(absolute);
    paths_.prepend(absolute);
    while (Count() > size_) paths_.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < Count()) paths_.removeAt(index);
}

void CRecentFileList::Assign(const QStringList& paths) {
    paths_.clear();
    for (const QString& path : paths)
        if (!path.isEmpty() && !paths_.contains(path) && Count() < size_) paths_.append(path);
}

QString CRecentFileList::MenuText(int index) const {
    QString path = QDir::toNativeSeparators(Path(index));
    QString home = QDir::homePath();
    // The added slash keeps "/home/ab" from matching a home of "/home/a".
    if (path.startsWith(home + QLatin1Char('/'))) path = QStringLiteral("~") + path.mid(home.size());
    path.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The path is filled in last, so a "%1" inside it stays as it is.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(path);
}
