// The keyboard's Caps Lock, Num Lock and Scroll Lock states, read from the
// kernel's keyboard LEDs (whatever the display server).
#pragma once

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// All off when the LEDs cannot be read.
LockState ReadLockState();
