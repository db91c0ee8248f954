// The application object: the profile, the document, the main frame and
// the view, and the application's own commands (About, New, Open, Save,
// the recent files).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "app/CommandTable.h"
#include "app/RecentFileList.h"

class CCameraSources;
class CCamlarkDoc;
class CMenuAdditions;
class CCamlarkView;
class CMainFrame;

class CCamlarkApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kRecentFileCount = 4;

    explicit CCamlarkApp(const QString& profilePath);
    ~CCamlarkApp() override;

    // Profile, frame, document and view, the document argument (if any),
    // then the shown main window. False with the reason in `error` when the
    // document cannot be opened.
    bool InitInstance(const QString& documentPath, QString* error);
    // Writes the recent-file list back to the profile.
    void ExitInstance();

    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnFileSave();
    void OnFileMru(int index);
    // Opens `path` as the document; false (and nothing changed) when it
    // cannot be read, the reason in `error`.
    bool OpenDocumentFile(const QString& path, QString* error);

    // The sources the Camera menu lists; given before InitInstance (without,
    // the menu lists none).
    void UseCameraSources(std::unique_ptr<CCameraSources> sources);

    CCommandTable& Commands() { return commands_; }
    CMainFrame* Frame() const { return frame_.get(); }
    CCamlarkView* View() const { return view_; }
    CCamlarkDoc* Document() const { return document_.get(); }
    CRecentFileList& RecentFiles() { return recentFiles_; }

    // The file dialogs and the error box; tests put their own in.
    std::function<QString(QWidget* parent)> askOpenPath;
    std::function<QString(QWidget* parent, const QString& suggestion)> askSavePath;
    std::function<void(QWidget* parent, const QString& message)> showError;

private:
    void RegisterCommands();
    void SaveProfileNow();

    QString profilePath_;
    int previewPages_ = 0;
    bool fitToWindow_ = false;
    QString camera_;
    QString cameraName_;
    std::unique_ptr<CCameraSources> sources_;
    CCommandTable commands_;
    CRecentFileList recentFiles_{kRecentFileCount};
    std::unique_ptr<CCamlarkDoc> document_;
    std::unique_ptr<CMainFrame> frame_;
    QPointer<CCamlarkView> view_;  // owned by the frame
    bool savedHere_ = false;        // the document's file is one this program wrote
};
