// The application's main window.
#include "app/MainWindow.h"

#include <QPointer>
#include <QWidget>

namespace {
// Holds one process-wide window pointer, which reads as null once that window is destroyed.
QPointer<QWidget> g_mainWindow;
}

QWidget* MainWindow() { return g_mainWindow; }
void SetMainWindow(QWidget* window) { g_mainWindow = window; }
