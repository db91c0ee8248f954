// The application object.
#include "app/CamlarkApp.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/AboutDlg.h"
#include "app/CameraSources.h"
#include "app/CamlarkDoc.h"
#include "app/CamlarkView.h"
#include "app/MainFrame.h"
#include "app/MainWindow.h"
#include "app/MenuAdditions.h"
#include "app/Profile.h"
#include "app/Resources.h"
#include "app/StringTable.h"

namespace {

// As a window system places a new main window: three quarters of the
// screen, and never too small for a 640 x 480 picture with its status lines.
QSize DefaultFrameSize() {
    QSize size(800, 640);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The order of the two bounds matters: the 800 x 640 minimum is applied first and the
        // screen's limit last, so the frame never exceeds the available area. 1920 x 1040 gives
        // 1440 x 780; 1024 x 740 gives 768 x 555, raised to 800 x 640; on 800 x 600 the height is
        // cut back to 600. Without a primary screen the minimum stands.
        QSize available = screen->availableGeometry().size();
        size = size.expandedTo(available * 3 / 4).boundedTo(available);
    }
    return size;
}

}  // namespace

CCamlarkApp::CCamlarkApp(const QString& profilePath) : profilePath_(profilePath) {
    // The dialogs are reached through replaceable callbacks. Both path callbacks answer with an
    // empty string when the user cancels, and the handlers then leave everything as it was.
    askOpenPath = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent, QStringLiteral("Open")); };
    askSavePath = [](QWidget* parent, const QString& suggestion) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save As"), suggestion);
    };
    showError = [](QWidget* parent, const QString& message) {
        QMessageBox::warning(parent, LoadResourceString(res::kAppTitle), message);
    };
}

// Takes ownership. Call it before InitInstance, which hands the view the raw pointer and is the
// only place that does so.
void CCamlarkApp::UseCameraSources(std::unique_ptr<CCameraSources> sources) { sources_ = std::move(sources); }

CCamlarkApp::~CCamlarkApp() {
    // The view goes first: it disconnects the camera.
    frame_.reset();
}

// False only when documentPath is given and cannot be opened; the reason is then in error and the
// frame has been built but not shown.
bool CCamlarkApp::InitInstance(const QString& documentPath, QString* error) {
    // Each loaded value goes into a member or the view, because SaveProfileNow later writes the
    // whole profile from those.
    ProfileSettings profile = LoadProfile(profilePath_, kRecentFileCount);
    recentFiles_.Assign(profile.recentFiles);
    previewPages_ = profile.previewPages;
    fitToWindow_ = profile.fitToWindow;
    camera_ = profile.camera;
    cameraName_ = profile.cameraName;

    RegisterCommands();
    document_ = std::make_unique<CCamlarkDoc>();
    frame_ = std::make_unique<CMainFrame>(commands_);
    SetMainWindow(frame_.get());
    view_ = new CCamlarkView(commands_, frame_.get());
    Engine engine = Engine::Robust;
    if (ParseEngine(profile.engine.toStdString(), engine)) view_->SetEngine(engine);
    // Connected only after the engine is restored: a save at this point would take the fit setting
    // from a view that has not received it yet.
    connect(view_, &CCamlarkView::engineChanged, this, [this] { SaveProfileNow(); });
    frame_->setCentralWidget(view_);
    view_->sources = sources_.get();
    view_->preferredCamera = camera_;
    view_->preferredCameraName = cameraName_;
    view_->SetFitToWindow(fitToWindow_);
    new CMenuAdditions(*frame_, commands_, *view_);
    connect(view_, &CCamlarkView::sourceChosen, this, [this](const QString& id, const QString& name) {
        // Remembered at once: the next start uses it when it is there.
        camera_ = id;
        cameraName_ = name;
        SaveProfileNow();
    });
    view_->setFocus();
    frame_->SetRecentFileList(&recentFiles_);
    // Connected before the first document is made or opened, so that its title reaches the frame.
    connect(document_.get(), &CCamlarkDoc::titleChanged, frame_.get(), &CMainFrame::SetDocumentTitle);

    if (documentPath.isEmpty()) {
        document_->OnNewDocument();
    } else if (!OpenDocumentFile(documentPath, error)) {
        return false;
    }
    frame_->resize(DefaultFrameSize());
    frame_->show();
    return true;
}

void CCamlarkApp::ExitInstance() { SaveProfileNow(); }

void CCamlarkApp::SaveProfileNow() {
    ProfileSettings profile;
    profile.recentFiles = recentFiles_.Paths();
    profile.previewPages = previewPages_;
    // Engine and fit are read back from the view, which may have changed them since loading; the
    // other settings come from the members kept here.
    if (view_) profile.engine = QString::fromLatin1(EngineName(view_->engine));
    if (view_) fitToWindow_ = view_->fitToWindow != 0;
    profile.fitToWindow = fitToWindow_;
    profile.camera = camera_;
    profile.cameraName = cameraName_;
    // An unwritable profile loses only the list; the program goes on.
    SaveProfile(profilePath_, profile, kRecentFileCount);
}

void CCamlarkApp::RegisterCommands() {
    commands_.SetHandler(res::kAppAbout, [this] { OnAppAbout(); });
    commands_.SetHandler(res::kFileNew, [this] { OnFileNew(); });
    commands_.SetHandler(res::kFileOpen, [this] { OnFileOpen(); });
    commands_.SetHandler(res::kFileSave, [this] { OnFileSave(); });
    // The range includes both ends, and i is both the offset from the first command and the index
    // in the list. With two recent files, entries 0 and 1 are enabled and the rest disabled.
    for (int i = 0; i <= static_cast<int>(res::kFileMruLast - res::kFileMru1); ++i) {
        unsigned id = res::kFileMru1 + i;
        commands_.SetHandler(id, [this, i] { OnFileMru(i); });
        commands_.SetUpdateHandler(id, [this, i](CommandState& state) { state.Enable(i < recentFiles_.Count()); });
    }
}

void CCamlarkApp::OnAppAbout() {
    CAboutDlg about(MainWindow());
    about.exec();
}

void CCamlarkApp::OnFileNew() {
    document_->OnNewDocument();
    savedHere_ = false;
}

void CCamlarkApp::OnFileOpen() {
    QString path = askOpenPath(frame_.get());
    if (path.isEmpty()) return;
    QString error;
    if (!OpenDocumentFile(path, &error)) showError(frame_.get(), error);
}

// On failure neither savedHere_ nor the recent list changes, which OnFileMru relies on.
bool CCamlarkApp::OpenDocumentFile(const QString& path, QString* error) {
    QString reason;
    if (!document_->OnOpenDocument(path, &reason)) {
        if (error) *error = QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    }
    // The path now names a file this session has not written, so the next save asks first.
    savedHere_ = false;
    recentFiles_.Add(path);
    if (frame_) frame_->SetRecentFileList(&recentFiles_);
    SaveProfileNow();
    return true;
}

void CCamlarkApp::OnFileSave() {
    // Saving writes an empty file: a file the user opened is never emptied
    // without the save dialog asking first.
    QString path = document_->GetPathName();
    if (path.isEmpty() || !savedHere_) {
        QString suggestion = path.isEmpty() ? document_->GetTitle() : path;
        path = askSavePath(frame_.get(), suggestion);
        if (path.isEmpty()) return;
    }
    QString reason;
    if (!document_->OnSaveDocument(path, &reason)) {
        showError(frame_.get(), QStringLiteral("%1\n%2").arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    // Set only after a successful write; from then on, saving to this path skips the dialog until
    // another document is opened or begun.
    savedHere_ = true;
    recentFiles_.Add(path);
    frame_->SetRecentFileList(&recentFiles_);
    SaveProfileNow();
}

void CCamlarkApp::OnFileMru(int index) {
    QString path = recentFiles_.Path(index);
    if (path.isEmpty()) return;
    QString error;
    if (!OpenDocumentFile(path, &error)) {
        // A file that is gone leaves the list, as it can no longer be opened.
        recentFiles_.Remove(index);
        // The index still named the right entry, since a failed open does not reorder the list.
        // List and profile are updated before the message, which by default blocks until
        // dismissed.
        frame_->SetRecentFileList(&recentFiles_);
        SaveProfileNow();
        showError(frame_.get(), error);
    }
}
