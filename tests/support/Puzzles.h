// Loads the puzzle sets of data/puzzles: one 81-character line per puzzle
// ('.' or '0' for empty), '#' lines are comments.
#pragma once

#include <algorithm>
#include <fstream>
#include <initializer_list>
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

struct SolvedPuzzle {
    std::string givens, solution;
};

// The named sets' puzzles with their solutions (the set's .solutions.txt), in order.
inline std::vector<SolvedPuzzle> LoadSolvedPuzzles(std::initializer_list<const char*> sets) {
    std::vector<SolvedPuzzle> p;
    for (const char* set : sets) {
        const auto g = LoadPuzzleLines(std::string(set) + ".txt");
        const auto s = LoadPuzzleLines(std::string(set) + ".solutions.txt");
        for (size_t i = 0; i < std::min(g.size(), s.size()); ++i) p.push_back({g[i], s[i]});
    }
    return p;
}
