// The process-wide capture facility.
#include "capture/CaptureFacility.h"

#include <QCoreApplication>
#include <utility>

#include "capture/DriverFacility.h"

namespace {
// Owns the one facility of the process in a static slot, which is filled with a driverless
// facility on first use if nothing was installed, replaced by InstallCaptureFacility and emptied
// when the application ends.
std::unique_ptr<CaptureFacility>& Slot() {
    static std::unique_ptr<CaptureFacility> facility;
    return facility;
}

// The facility's timers and drivers must go before the application object.
void ReleaseAtApplicationEnd() { Slot().reset(); }

void WatchApplicationEnd() {
    static bool registered = false;
    // Without an application object nothing is registered, and the next install tries again.
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(ReleaseAtApplicationEnd);
        registered = true;
    }
}
}  // namespace

std::unique_ptr<CaptureFacility> CreateDriverFacility(CaptureDriverList drivers) {
    return std::make_unique<DriverFacility>(std::move(drivers));
}

void InstallCaptureFacility(std::unique_ptr<CaptureFacility> facility) {
    WatchApplicationEnd();
    Slot() = std::move(facility);
}

CaptureFacility& InstalledCaptureFacility() {
    if (!Slot()) InstallCaptureFacility(CreateDriverFacility({}));
    return *Slot();
}
