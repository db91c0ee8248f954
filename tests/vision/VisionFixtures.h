// Reading the committed fixtures of tests/vision/fixtures (written by
// tools/train-digits/fixtures.py) into frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame/Frame.h"

namespace visiontest {

inline std::string FixturePath(const std::string& name) {
    return std::string(NINELIGHT_VISION_FIXTURES) + "/" + name;
}

// A grey picture, rows top-down.
struct Grey {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Binary PGM (P5, maxval 255) as fixtures.py writes it; empty on any fault.
inline Grey ReadPgm(const std::string& path) {
    Grey g;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    if (!(in >> magic >> w >> h >> maxval) || magic != "P5" || maxval != 255 || w <= 0 || h <= 0) return g;
    in.get();
    g.pixels.resize(size_t(w) * size_t(h));
    if (!in.read(reinterpret_cast<char*>(g.pixels.data()), std::streamsize(g.pixels.size()))) return Grey{};
    g.width = w;
    g.height = h;
    return g;
}

// The owned bottom-up BGR frame of a grey picture.
inline Frame FrameOfGrey(const Grey& g, int bits = 24) {
    Frame f(g.width, g.height, bits);
    const int step = bits / 8;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            uint8_t* p = f.pixels.data() + (size_t(g.height - 1 - y) * g.width + x) * step;
            p[0] = p[1] = p[2] = g.pixels[size_t(y) * g.width + x];
        }
    return f;
}

// Whitespace-separated numbers, "nan" included (streams will not read it).
inline std::vector<double> Numbers(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    std::string tok;
    while (in >> tok) v.push_back(std::strtod(tok.c_str(), nullptr));
    return v;
}

// The lines of a fixture file that are not comments.
inline std::vector<std::string> DataLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

}  // namespace visiontest
