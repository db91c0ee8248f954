// The Camera menu's list of sources.
#include "app/CameraSources.h"

#include <QFileInfo>
#include <algorithm>

#include "capture/DriverFacility.h"
#include "capture/DriverFactory.h"
#include "capture/v4l2/V4l2DriverList.h"

CCameraSources::CCameraSources(DriverFacility* facility, WebcamFinder findWebcams)
    : facility_(facility), findWebcams_(std::move(findWebcams)) {}

CCameraSources::WebcamFinder CCameraSources::SystemWebcams() {
    return [](const std::vector<std::string>& known) {
        std::vector<std::string> unknown;
        for (const std::string& path : ListVideoNodes())
            if (std::find(known.begin(), known.end(), path) == known.end()) unknown.push_back(path);
        return ListV4l2Drivers(unknown, [](const std::string&) { return MakeLibV4l2Device(); });
    };
}

void CCameraSources::Rescan() {
    if (!facility_ || !findWebcams_) return;
    // A webcam that vanished may come back under its old node: it is a new
    // device then, and the old driver stays behind, unlisted.
    std::vector<std::string> known;
    for (int i = 0; i < facility_->DriverCount(); ++i) {
        const CaptureDriver* driver = facility_->Driver(i);
        if (driver && !driver->IsGone()) known.push_back(CaptureSourceId(*driver));
    }
    for (auto& driver : findWebcams_(known))
        if (!facility_->AddDriver(std::move(driver))) break;
}

CCameraSources::Source CCameraSources::At(int index) const {
    Source source;
    const CaptureDriver* driver = facility_ ? facility_->Driver(index) : nullptr;
    if (!driver) return source;
    source.index = index;
    source.name = QString::fromStdString(driver->Name());
    source.id = QString::fromStdString(CaptureSourceId(*driver));
    return source;
}

std::vector<CCameraSources::Source> CCameraSources::List(int current) const {
    std::vector<Source> list;
    if (!facility_) return list;
    // The facility offers the first ten drivers only.
    const int count = std::min(facility_->DriverCount(), 10);
    for (int i = 0; i < count; ++i) {
        const CaptureDriver* driver = facility_->Driver(i);
        if (i != current && driver->IsGone()) continue;
        Source source = At(i);
        // Unplugged while not in use (its node is gone), or a photo deleted.
        if (i != current && source.id.startsWith(QLatin1String("/dev/")) && !QFileInfo::exists(source.id)) continue;
        if (i != current && source.id.startsWith(QLatin1String("image:")) && !QFileInfo(source.id.mid(6)).isFile())
            continue;
        list.push_back(source);
    }
    return list;
}

int CCameraSources::Find(const QString& id, const QString& name) const {
    if (id.isEmpty() && name.isEmpty()) return -1;
    const std::vector<Source> list = List(-1);
    for (const Source& s : list)
        if (s.id == id && s.name == name) return s.index;
    // A webcam by its name, wherever it was plugged in; another device at
    // its old node is not it.
    auto isWebcam = [](const QString& i) { return i.isEmpty() || i.startsWith(QLatin1String("/dev/")); };
    for (const Source& s : list)
        if (isWebcam(id) ? isWebcam(s.id) && s.name == name : s.id == id) return s.index;
    return -1;
}

QString CCameraSources::Error(int index) const {
    const CaptureDriver* driver = facility_ ? facility_->Driver(index) : nullptr;
    return driver ? QString::fromStdString(CaptureDriverError(*driver)) : QString();
}

bool CCameraSources::IsDemo(int index) const { return At(index).id == QLatin1String("demo"); }
