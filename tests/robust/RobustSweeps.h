// The robust engine's three measurements on rendered scenes: the lattice
// over poses and camera conditions, the reading over typefaces and page
// variants, and prints that hold no puzzle to claim. The long sweeps
// (robust_sweeps.cpp, run by hand) and CI's small tables draw the same
// frames: frame i of a condition is the same in every run, so a short run is
// the start of a long one.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "RobustSceneRun.h"

struct SweepCondition {
    std::string name;
    std::function<void(SceneOptions&, std::mt19937&)> apply;
    // Negatives: the main print's own solution is right to claim (a puzzle
    // beside a solution grid); a grid may be found (a full solution grid).
    bool puzzle = true;
    bool gridAllowed = true;
};

std::vector<SweepCondition> GridConditions();
std::vector<SweepCondition> ReadingConditions();
std::vector<SweepCondition> NegativeConditions();

struct SweepRow {
    std::string name;
    int frames = 0;
    int grids = 0;           // a grid was found
    int crossingsRight = 0;  // every crossing within its tolerance
    int read = 0;            // givens were read
    int claimed = 0;
    int right = 0;
    int wrong = 0;
    double worstShare = 0;   // worst crossing error over the frames with a lattice, share of its tolerance
    std::vector<double> errors;             // worst crossing error of each frame with a lattice, pixels
    std::map<std::string, int> reasons;     // of frames that claimed nothing
    std::vector<std::string> failures;      // descriptions of the first failing frames

    double Share(int n) const { return frames ? static_cast<double>(n) / frames : 0; }
};

enum class SweepKind { Grid, Reading, Negative };

// Frame i of the condition, and the solution of the puzzle it prints.
SceneOptions SweepFrame(const SweepCondition& condition, int i, std::string* solution);

// Runs frames 0..frames-1 of the condition.
SweepRow MeasureCondition(const SweepCondition& condition, SweepKind kind, int frames);

// Frames 0..frames-1 of every condition, a row each.
std::vector<SweepRow> MeasureConditions(const std::vector<SweepCondition>& conditions, SweepKind kind, int frames);

// The table of a sweep, one row per condition, with its worst cases.
void PrintSweep(const char* title, SweepKind kind, const std::vector<SweepRow>& rows);
