// The recent-file list: the last documents opened or saved, newest first.
#pragma once

#include <QString>
#include <QStringList>

class CRecentFileList {
public:
    explicit CRecentFileList(int size) : size_(size) {}

    // Puts `path` first; an entry already listed moves up, the oldest falls off.
    void Add(const QString& path);
    void Remove(int index);
    void Assign(const QStringList& paths);

    int Size() const { return size_; }
    int Count() const { return static_cast<int>(paths_.size()); }
    const QStringList& Paths() const { return paths_; }
    QString Path(int index) const { return index >= 0 && index < Count() ? paths_[index] : QString(); }

    // The menu text of entry `index`: "&1 " and the path, home as "~".
    QString MenuText(int index) const;

private:
    int size_;
    QStringList paths_;
};
