// The picture sources the Camera menu lists: the capture facility's drivers
// by name, each with the name a --camera option gives it, and the webcams
// plugged in while the program runs.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "capture/CaptureDriver.h"

class DriverFacility;

class CCameraSources {
public:
    // New capture nodes not among `knownPaths`, as drivers.
    using WebcamFinder = std::function<CaptureDriverList(const std::vector<std::string>& knownPaths)>;

    // `facility` may be null (no list). With `findWebcams`, Rescan adds the
    // webcams plugged in since; without, the list stays as it was made.
    CCameraSources(DriverFacility* facility, WebcamFinder findWebcams);

    // The system's capture nodes through libv4l2.
    static WebcamFinder SystemWebcams();

    struct Source {
        int index = -1;  // driver index
        QString name;    // as listed ("HD Webcam", "Ninelight demo camera", "page.png")
        QString id;      // as --camera names it ("/dev/video0", "demo", "image:page.png"); may be ""
    };

    // Adds the webcams plugged in since the last look.
    void Rescan();
    // Every source, in driver order; a webcam that was unplugged is left out
    // unless it is `current`.
    std::vector<Source> List(int current) const;
    // The driver index of the source a profile remembers: its id and name
    // both, else the name alone (webcams are renumbered when replugged), else
    // the id alone; -1 when it is not there.
    int Find(const QString& id, const QString& name) const;
    Source At(int index) const;
    bool IsDemo(int index) const;
    // Why the source's last start failed, in words ("Cannot read image
    // p.png: no such file"); "" when it does not say.
    QString Error(int index) const;
    // Whether the list follows the webcams plugged in (the automatic choice).
    bool ListsWebcams() const { return static_cast<bool>(findWebcams_); }

private:
    DriverFacility* facility_;
    WebcamFinder findWebcams_;
};
