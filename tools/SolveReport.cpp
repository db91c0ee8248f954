// Formats a solve result as one JSON line or as readable grids.
#include "tools/SolveReport.h"

#include <cstdio>

namespace {

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One line of a 9 x 9 grid, boxes separated by bars.
std::string GridLine(const std::string& cells, int row) {
    std::string line;
    for (int col = 0; col < 9; ++col) {
        if (col == 3 || col == 6) line += "| ";
        line += cells[9 * row + col];
        if (col < 8) line += ' ';
    }
    return line;
}

}  // namespace

std::string BoardInReadingOrder(const int board[81], char empty) {
    std::string out;
    for (int row = 8; row >= 0; --row)
        for (int col = 0; col < 9; ++col) {
            const int v = board[9 * row + col];
            out += v >= 1 && v <= 9 ? static_cast<char>('0' + v) : empty;
        }
    return out;
}

SolveResult MakeSolveResult(const std::string& file, int width, int height, const FrameOutcome& last,
                            const int finalSolution[81], double ms) {
    SolveResult r;
    r.file = file;
    r.width = width;
    r.height = height;
    r.rotation = last.rotationFound ? last.rotation.angle : 0;
    r.grid = last.gridFound;
    if (last.cellsRead) r.givens = BoardInReadingOrder(last.givens, '.');
    r.solved = last.solved;
    bool any = false;
    for (int i = 0; i < 81; ++i) any = any || finalSolution[i] != 0;
    if (any) r.solution = BoardInReadingOrder(finalSolution, '.');
    r.ms = ms;
    return r;
}

std::string SolveResultJson(const SolveResult& r) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", r.ms);
    return "{\"file\":" + JsonString(r.file) + ",\"width\":" + std::to_string(r.width) +
           ",\"height\":" + std::to_string(r.height) + ",\"rotation\":" + std::to_string(r.rotation) +
           ",\"grid\":" + (r.grid ? "true" : "false") + ",\"givens\":" + JsonString(r.givens) +
           ",\"solved\":" + (r.solved ? "true" : "false") + ",\"solution\":" + JsonString(r.solution) +
           ",\"ms\":" + ms + "}";
}

std::string SolveResultText(const SolveResult& r) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", r.ms);
    std::string out = r.file + ": " + std::to_string(r.width) + " x " + std::to_string(r.height) + ", " +
                      (r.rotation ? "rotation " + std::to_string(r.rotation) : "no rotation found") + ", " +
                      (r.grid ? "grid found" : "no grid") + ", " + (r.solved ? "solved" : "not solved") + ", " +
                      ms + "\n";
    if (r.givens.empty() && r.solution.empty()) return out + "Givens: none    Solution: none\n";
    out += "Givens                   Solution\n";
    for (int row = 0; row < 9; ++row) {
        if (row == 3 || row == 6) {
            out += r.givens.empty() ? std::string(25, ' ') : "------+-------+------    ";
            out += r.solution.empty() ? "" : "------+-------+------";
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\n';
        }
        std::string left = r.givens.empty() ? (row == 0 ? "none" : "") : GridLine(r.givens, row);
        const std::string right = r.solution.empty() ? (row == 0 ? "none" : "") : GridLine(r.solution, row);
        left.resize(25, ' ');
        out += left + right;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    return out;
}
