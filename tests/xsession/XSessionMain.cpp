// Entry point of the X-session tests: a private Xvfb for the whole run, and
// this program as one more client of it, to read the windows' pixels.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

#include "AppSession.h"
#include "XServer.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    XServer server(1024, 768);
    if (!server.Running()) {
        std::fprintf(stderr, "xsession_tests: %s\n", server.Error().c_str());
        return 1;
    }
    qputenv("DISPLAY", server.Display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    AppSession::SetDisplay(QString::fromStdString(server.Display()));
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
