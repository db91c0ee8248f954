// Enumerates /dev/videoN capture nodes.
#include "capture/v4l2/V4l2DriverList.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "capture/v4l2/V4l2Driver.h"

namespace {

// The number of video<digits>, or -1.
long NodeNumber(const std::string& name) {
    constexpr std::string_view prefix = "video";
    // At least one and at most six digits may follow the prefix. The limit keeps the number at
    // 999999 or below, so the sum cannot overflow.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

// Everything after "/dev/" must be a node name, so "/dev/video0/x" is refused, as are links in
// subdirectories.
bool IsVideoNodePath(const std::string& path) {
    constexpr std::string_view dir = "/dev/";
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && NodeNumber(path.substr(dir.size())) >= 0;
}

std::vector<std::string> ListVideoNodes(const std::string& dir) {
    std::vector<std::pair<long, std::string>> found;
    std::error_code ec;
    // The error_code forms keep this from throwing on a directory that cannot be read: the result
    // is then empty, or holds what was found before the error.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const long n = NodeNumber(name);
        if (n >= 0) found.emplace_back(n, it->path().string());
    }
    // Pairs compare by number first; the path decides only between equal numbers, such as video1
    // and video01.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [n, p] : found) paths.push_back(std::move(p));
    return paths;
}

std::unique_ptr<CaptureDriver> ProbeV4l2Node(const std::string& path, const V4l2DeviceMaker& make, std::string* why) {
    std::unique_ptr<V4l2Device> device = make(path);
    if (!device) return nullptr;
    v4l2_capability cap{};
    if (int e = device->Open(path)) {
        if (e == EBUSY || e == EACCES || e == EPERM) {
            // Still a camera the user will look for: list it under its path,
            // its Open gives the reason.
            return std::make_unique<V4l2Driver>(path, std::move(device), cap);
        }
        if (why) *why = V4l2ErrorText(path, e);
        return nullptr;
    }
    const int e = device->QueryCap(cap);
    // Closed again so that listing does not keep the camera occupied.
    device->Close();
    if (e != 0 || !IsV4l2CaptureNode(cap)) {
        if (why) *why = path + " is not a video capture device";
        return nullptr;
    }
    return std::make_unique<V4l2Driver>(path, std::move(device), cap);
}

// The reason a node was skipped is not collected; call ProbeV4l2Node directly to get it.
CaptureDriverList ListV4l2Drivers(const std::vector<std::string>& paths, const V4l2DeviceMaker& make) {
    CaptureDriverList drivers;
    for (const std::string& path : paths)
        if (auto driver = ProbeV4l2Node(path, make)) drivers.push_back(std::move(driver));
    return drivers;
}

// Each node gets its own device object, which learns its path only when opened.
CaptureDriverList ListV4l2Drivers() {
    return ListV4l2Drivers(ListVideoNodes(), [](const std::string&) { return MakeLibV4l2Device(); });
}
