// Registers the compiled-in resources of the application library.
#include "app/AppResources.h"

#include <QtGlobal>

void InitAppResources() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(ninelight);
        return true;
    }();
    (void)registered;
}
