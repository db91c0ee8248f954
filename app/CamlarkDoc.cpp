// The document that holds no data.
#include "app/CamlarkDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CCamlarkDoc::CCamlarkDoc(QObject* parent) : QObject(parent) {}

bool CCamlarkDoc::OnNewDocument() {
    pathName_.clear();
    title_ = QStringLiteral("Untitled");
    emit titleChanged(title_);
    return true;
}

bool CCamlarkDoc::OnOpenDocument(const QString& path, QString* error) {
    // Opened without blocking and looked at before anything is read: a pipe
    // or a device given as the document would otherwise hold the program.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    QString reason;
    if (fd < 0 || fstat(fd, &st) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        reason = QStringLiteral("Is a directory");
    else if (!S_ISREG(st.st_mode))
        reason = QStringLiteral("Not a regular file");
    if (fd >= 0) close(fd);
    if (!reason.isEmpty()) {
        if (error) *error = reason;
        return false;
    }
    SetPathName(path);
    return true;
}

bool CCamlarkDoc::OnSaveDocument(const QString& path, QString* error) {
    // Written through a temporary file: a failed write leaves what was there.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    SetPathName(path);
    return true;
}

void CCamlarkDoc::SetPathName(const QString& path) {
    pathName_ = QFileInfo(path).absoluteFilePath();
    title_ = QFileInfo(path).fileName();
    emit titleChanged(title_);
}
