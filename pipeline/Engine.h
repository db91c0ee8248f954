// The recognition engines a frame can go through.
#pragma once

#include <string>

// Classic: the exact chain of thresholds, Hough lines and zone densities.
// Robust: contours, a verified lattice, a trained digit network and a
// solution claimed only when the board read has exactly one.
enum class Engine { Classic, Robust };

inline const char* EngineName(Engine engine) { return engine == Engine::Classic ? "classic" : "robust"; }

// "classic" or "robust"; false for anything else.
inline bool ParseEngine(const std::string& name, Engine& engine) {
    if (name == "classic") {
        engine = Engine::Classic;
        return true;
    }
    if (name == "robust") {
        engine = Engine::Robust;
        return true;
    }
    return false;
}
