// The standard error stream goes to an anonymous memory file while a picture
// is decoded; Qt's message handler collects its warnings meanwhile.
#include "imageio/DecoderMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// One catcher at a time: pictures are read on one thread.
std::vector<std::string>* g_qtMessages = nullptr;
QtMessageHandler g_previousHandler = nullptr;
int g_savedStderr = -1;
int g_capture = -1;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (g_qtMessages) g_qtMessages->push_back(message.toStdString());
}

std::vector<std::string> g_messages;

}  // namespace

DecoderMessages::DecoderMessages() {
    g_messages.clear();
    std::fflush(stderr);
    g_capture = memfd_create("decoder-messages", MFD_CLOEXEC);
    g_savedStderr = g_capture >= 0 ? dup(STDERR_FILENO) : -1;
    if (g_savedStderr >= 0) dup2(g_capture, STDERR_FILENO);
    g_qtMessages = &g_messages;
    g_previousHandler = qInstallMessageHandler(Collect);
}

DecoderMessages::~DecoderMessages() {
    Said();
    qInstallMessageHandler(g_previousHandler);
    g_qtMessages = nullptr;
    if (g_savedStderr >= 0) {
        dup2(g_savedStderr, STDERR_FILENO);
        close(g_savedStderr);
    }
    if (g_capture >= 0) close(g_capture);
    g_savedStderr = g_capture = -1;
}

std::vector<std::string> DecoderMessages::Said() {
    std::fflush(stderr);
    if (g_capture >= 0) {  // what was written to the stream since the last look
        std::string text;
        char buffer[4096];
        lseek(g_capture, 0, SEEK_SET);
        for (ssize_t n; (n = read(g_capture, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
        if (ftruncate(g_capture, 0) == 0) lseek(g_capture, 0, SEEK_SET);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos || start < text.size(); start = end + 1) {
            if (end == std::string::npos) end = text.size();
            if (end > start) g_messages.push_back(text.substr(start, end - start));
        }
    }
    return g_messages;
}

std::string DecoderMessages::FirstComplaint() {
    for (const std::string& m : Said())
        if (m.rfind("libpng warning:", 0) != 0) return m;
    return {};
}
