// The document: holds no data. Opening a file only takes its name as the
// title; saving writes an empty file.
#pragma once

#include <QObject>
#include <QString>

class CCamlarkDoc : public QObject {
    Q_OBJECT
public:
    explicit CCamlarkDoc(QObject* parent = nullptr);

    // A fresh, untitled document.
    bool OnNewDocument();
    // The file must be readable; its contents are ignored. On failure the
    // platform's reason is in `error` and the document is unchanged.
    bool OnOpenDocument(const QString& path, QString* error);
    // Writes an empty file at `path` and takes it as the document's file.
    bool OnSaveDocument(const QString& path, QString* error);

    QString GetTitle() const { return title_; }
    QString GetPathName() const { return pathName_; }

signals:
    void titleChanged(const QString& title);

private:
    void SetPathName(const QString& path);

    QString title_;
    QString pathName_;
};
