// The application's main window: the owner of dialogs opened without a
// parent, and the receiver of the frame times.
#pragma once

class QWidget;

QWidget* MainWindow();
void SetMainWindow(QWidget* window);
