// The trained digit network (data/models/digits.onnx, trained by
// tools/train-digits/) run through OpenCV's dnn module.
//
// The network sees one cell as the sampler cuts it (CellSampler.h) and gives
// kNetworkClasses probabilities: class 0 = empty, class 1 + 9 t + (d - 1) =
// digit d as it looks on a page turned t counter-clockwise quarter turns.
// So one pass over the cells reads the page at all four turns: for turn t
// the ten classes empty, 1..9 are class 0 and classes 1 + 9 t .. 9 + 9 t,
// renormalised. A 6 and a 9 upside down look alike; the page's turn comes
// from all its cells together (TurnReading::turnScore).
//
// Thread safety: a DigitNetwork is not safe to use from two threads at once
// (cv::dnn::Net::forward keeps its work buffers in the net). Keep one per
// session; loading takes a few milliseconds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/dnn.hpp>

#include "frame/Frame.h"
#include "vision/CellProbabilities.h"
#include "vision/CellSampler.h"
#include "vision/Lattice.h"

namespace vision {

constexpr int kTurns = 4;
constexpr int kNetworkClasses = 1 + 9 * kTurns;

// Cells failing the ink test (CellSampler.h) are not shown to the network;
// they read as empty with this probability.
constexpr float kBlankEmpty = 0.999f;

// What a lattice's cells read at each quarter turn of the page.
struct TurnReading {
    // cells[t]: the puzzle read through RotateLattice(lattice, t), its 81
    // cells in that reading order, each the ten classes as seen at turn t:
    // conditional on the page lying at t, so at a wrong turn an asymmetric
    // digit can still look like some digit; only turnScore says the turn is
    // wrong (the guard reads no turn far below the best:
    // GuardSettings::turnEvidence).
    std::array<CellProbabilities, kTurns> cells{};
    // how well each turn explains the inked cells: the sum over the cells the
    // network took for digits of log P(turn | digit); 0 is best, and the gap
    // between turns grows with every asymmetric digit
    std::array<float, kTurns> turnScore{};
    int bestTurn = 0;   // the turn with the highest score (the lower on a tie)
    int inkedCells = 0; // cells the network was run on
};

class DigitNetwork {
public:
    // The model committed with the sources, or the installed copy when the
    // sources are gone.
    static std::string DefaultModelPath();

    // Reads the model; nullptr and a one-line message in *error when the file
    // is missing, unreadable or not a digit network of the expected shape.
    static std::unique_ptr<DigitNetwork> Load(const std::string& path, std::string* error);

    // n patches of kCellPixels floats -> n x kNetworkClasses probabilities
    // (the softmax of the network's scores), in one batch. n = 0 does nothing.
    void Classify(const float* patches, int n, float* probabilities);

    // Cuts and reads the 81 cells of `lattice` (in the order it is given, e.g.
    // the picture's) at all four turns; blank cells skip the network.
    TurnReading Read(const FrameView& frame, const Lattice& lattice);
    TurnReading Read(const CellInputs& cells);

    // Puzzle cell `cell` (reading order at turn t) is lattice cell
    // LatticeCellAtTurn(cell, t) of the lattice as given.
    static int LatticeCellAtTurn(int cell, int turn);

private:
    DigitNetwork() = default;

    // the reading of n inked cells' patches (one after the other), patch i
    // cut from lattice cell cells[i]
    TurnReading ReadPatches(const float* patches, const int* cells, int n);

    // The same network three times, each kept at the batch size it last ran:
    // the dnn module sets every layer up again when the batch changes size
    // (about three cells' work), and a page whose ink test wavers on a cell or
    // two moves among two or three sizes. A cell's answer is the same either way.
    struct Shaped {
        cv::dnn::Net net;
        int cells = 0;          // its batch size
        uint64_t lastUse = 0;
    };
    std::array<Shaped, 3> nets_;
    uint64_t uses_ = 0;
    InkedCells inked_;
    std::vector<float> batch_, probabilities_;
};

}  // namespace vision
