// Loads the puzzle sets of data/puzzles: one 81-character line per puzzle
// ('.' or '0' for empty), '#' lines are comments.
#pragma once

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> LoadPuzzleLines(const std::string& name) {
    std::ifstream in(std::string(NINELIGHT_DATA_DIR) + "/puzzles/" + name);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() == 81 && line[0] != '#') lines.push_back(line);
    }
    return lines;
}
