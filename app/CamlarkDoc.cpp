// The document that holds no data.
#include "app/CamlarkDoc.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

CCamlarkDoc::CCamlarkDoc(QObject* parent) : QObject(parent) {}

bool CCamlarkDoc::OnNewDocument() {
    pathName_.clear();
    title_ = QStringLiteral("Untitled");
    emit titleChanged(title_);
    return true;
}

bool CCamlarkDoc::OnOpenDocument(const QString& path, QString* error) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error) *error = QFileInfo(path).isDir() ? QStringLiteral("Is a directory") : file.errorString();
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
