// The puzzles the demo camera can show: a name and 81 givens in reading
// order ('.' = empty).
#pragma once

#include <string>
#include <vector>

struct DemoPuzzle {
    std::string name;
    std::string givens;
};

const std::vector<DemoPuzzle>& DemoPuzzles();
