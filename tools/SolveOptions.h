// The command line of ninelight-solve.
#pragma once

#include <string>
#include <vector>

#include "analysis/DisplayOptions.h"
#include "pipeline/Engine.h"

struct SolveOptions {
    Engine engine = Engine::Robust;
    bool json = false;
    int frames = 1;                 // pipeline runs per image, each on a fresh copy
    int bitsPerPixel = 24;
    DisplayOptions display;         // the application's defaults unless --options
    std::string output;             // -o: PNG file, or a folder with several images
    std::string camera;             // --camera SOURCE instead of images
    std::vector<std::string> images;
    bool help = false;
};

// Parses argv[1..]. False with a one-line message in `error` on bad usage.
bool ParseSolveOptions(const std::vector<std::string>& args, SolveOptions& options, std::string& error);

// Switches on exactly the named DisplayOptions fields (comma-separated), the
// others off. False with the unknown name in `error`.
bool ParseDisplayOptions(const std::string& list, DisplayOptions& options, std::string& error);

extern const char* const kSolveUsage;
