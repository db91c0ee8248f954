// Builds the driver list for a `--camera` option.
#include "capture/DriverFactory.h"

#include "capture/ImageSource.h"
#include "capture/demo/DemoCamera.h"
#include "capture/v4l2/V4l2Driver.h"

namespace {

// Shared by the option parser and CaptureSourceId, so an identifier made from an image driver can
// be given back as an option.
constexpr std::string_view kImagePrefix = "image:";

}  // namespace

// `videoNodes` is used for "auto" alone; a node named in the option is probed even when it is not
// in that list.
CaptureDriverList MakeCaptureDrivers(const std::string& option, std::string* error,
                                     const std::vector<std::string>& videoNodes, const V4l2DeviceMaker& make) {
    if (error) error->clear();
    CaptureDriverList drivers;
    if (option == "none") return drivers;
    if (option == "auto" || option == "demo") {
        if (option == "auto") drivers = ListV4l2Drivers(videoNodes, make);
        // The demo camera comes last, so real devices get the lower indexes and "auto" still has a
        // driver when there are none.
        drivers.push_back(std::make_unique<DemoCamera>());
        return drivers;
    }
    // An option shorter than the prefix simply compares unequal. "image:a.png" passes and leaves
    // "a.png" as the file.
    if (option.compare(0, kImagePrefix.size(), kImagePrefix) == 0) {
        const std::string file = option.substr(kImagePrefix.size());
        if (file.empty()) {
            if (error) *error = "--camera image: needs a file name (image:FILE)";
            return drivers;
        }
        drivers.push_back(std::make_unique<ImageSource>(file));
        return drivers;
    }
    if (IsVideoNodePath(option)) {
        std::string why;
        if (auto driver = ProbeV4l2Node(option, make, &why)) drivers.push_back(std::move(driver));
        else if (error) *error = why;
        return drivers;
    }
    if (error)
        *error = "Unknown camera '" + option + "': use auto, demo, none, /dev/videoN or image:FILE";
    return drivers;
}

// Supplies the real node scan and device maker to the overload above.
CaptureDriverList MakeCaptureDrivers(const std::string& option, std::string* error) {
    // Scanning /dev only when the option asks for V4L2 devices.
    const std::vector<std::string> nodes = option == "auto" ? ListVideoNodes() : std::vector<std::string>{};
    return MakeCaptureDrivers(option, error, nodes, [](const std::string&) { return MakeLibV4l2Device(); });
}

// Tells the drivers apart by their concrete type, so a new kind of driver needs its own case here
// to get an identifier.
std::string CaptureSourceId(const CaptureDriver& driver) {
    if (auto* v = dynamic_cast<const V4l2Driver*>(&driver)) return v->Path();
    if (auto* i = dynamic_cast<const ImageSource*>(&driver)) return std::string(kImagePrefix) + i->Path();
    if (dynamic_cast<const DemoCamera*>(&driver)) return "demo";
    return {};
}

// For the demo camera the reason is inferred from its being closed, so ask only after an Open has
// failed.
std::string CaptureDriverError(const CaptureDriver& driver) {
    if (auto* v = dynamic_cast<const V4l2Driver*>(&driver)) return v->LastError();
    if (auto* i = dynamic_cast<const ImageSource*>(&driver)) return i->LastError();
    if (auto* d = dynamic_cast<const DemoCamera*>(&driver); d && !d->IsOpen())
        return "The demo camera needs a graphical application to draw its frames";
    return {};
}
