// Keyboard lock states from /sys/class/leds.
#include "app/LockIndicators.h"

#include <QDir>
#include <QFile>

namespace {

// One lit LED is enough: the pattern, for example "*::capslock", can match an entry for each of
// several keyboards. An LED that can't be opened, or whose content is not a number, counts as off.
bool AnyLedOn(const QString& suffix) {
    QDir leds(QStringLiteral("/sys/class/leds"));
    const QStringList names = leds.entryList({QStringLiteral("*::") + suffix}, QDir::Dirs | QDir::System);
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0) return true;
    }
    return false;
}

}  // namespace

LockState ReadLockState() {
    LockState state;
    state.caps = AnyLedOn(QStringLiteral("capslock"));
    state.num = AnyLedOn(QStringLiteral("numlock"));
    state.scroll = AnyLedOn(QStringLiteral("scrolllock"));
    return state;
}
