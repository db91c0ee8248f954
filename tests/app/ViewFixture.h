// A main frame with the capture view over scripted drivers, as the
// application builds it, for the view's tests.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

#include "ScriptedCaptureDriver.h"
#include "app/CamlarkView.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/MainWindow.h"

class ViewFixture : public ::testing::Test {
protected:
    // Drivers are scripted before Start() connects driver 0.
    void Install(int driverCount) { drivers = InstallScriptedDrivers(driverCount); }

    void Build() {
        g_deviceSummary = CaptureDeviceSummary{};
        frame = std::make_unique<CMainFrame>(commands);
        SetMainWindow(frame.get());
        view = new CCamlarkView(commands, frame.get());
        frame->setCentralWidget(view);
        frame->resize(900, 700);
        frame->show();
    }

    // Builds and runs the start-up at once instead of waiting for its timer.
    void Start() {
        Build();
        view->OnStartup();
    }

    // Gives the view exactly this client size.
    void SetViewSize(int w, int h) {
        for (int i = 0; i < 3 && view->size() != QSize(w, h); ++i) {
            frame->resize(frame->width() + w - view->width(), frame->height() + h - view->height());
            QApplication::processEvents();
        }
        ASSERT_EQ(view->size(), QSize(w, h));
    }

    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) drivers.facility->PreviewTick(view->captureWnd.windowHandle);
    }

    void TearDown() override {
        frame.reset();
        SetMainWindow(nullptr);
        InstallCaptureFacility(nullptr);
    }

    FakeCaptureClock clock;
    ScriptedDrivers drivers;
    CCommandTable commands;
    std::unique_ptr<CMainFrame> frame;
    CCamlarkView* view = nullptr;
};

// Runs `act` on the modal dialog of type T once it is open (the dialog is
// started by the caller right after this).
template <typename T>
void OnModalDialog(std::function<void(T*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}
