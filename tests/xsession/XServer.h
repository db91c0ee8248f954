// A private X server (Xvfb) for tests that need real X events: it picks a
// free display number itself and is stopped when the object goes.
#pragma once

#include <string>
#include <sys/types.h>

class XServer {
public:
    // Starts Xvfb with one screen of the given size; Running() says whether
    // it answered with its display number within a few seconds.
    XServer(int width, int height);
    ~XServer();

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return pid_ > 0 && !display_.empty(); }
    // ":N"
    const std::string& Display() const { return display_; }
    const std::string& Error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};
