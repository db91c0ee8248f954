// Formats a solve result as one JSON line or as readable grids.
#include "tools/SolveReport.h"

#include <cstdio>

#include "imageio/FileAccess.h"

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

// The classic engine's angle is a whole number of degrees; the robust
// engine's turn is measured to a tenth.
std::string Rotation(const SolveResult& r) {
    if (r.engine == Engine::Classic) return std::to_string(static_cast<int>(r.rotation));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", r.rotation);
    return text;
}

std::string CornersJson(const std::vector<PicturePoint>& corners) {
    std::string out = "[";
    for (const PicturePoint& p : corners) {
        char point[64];
        std::snprintf(point, sizeof point, "%s[%.1f,%.1f]", out.size() > 1 ? "," : "", p.x, p.y);
        out += point;
    }
    return out + "]";
}

}  // namespace

SolveResult MakeSolveResult(const std::string& file, int width, int height, const FrameOutcome& last, double ms) {
    SolveResult r;
    r.file = file;
    r.width = width;
    r.height = height;
    r.engine = last.engine;
    r.rotation = last.rotationDegrees;
    r.grid = last.gridFound;
    r.givens = last.givensRead;
    r.solved = last.solved;
    r.solution = last.solutionShown;
    r.ms = ms;
    r.corners = last.corners;
    r.reason = last.reason;
    return r;
}

std::string SolveResultJson(const SolveResult& r) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", r.ms);
    return "{\"file\":" + JsonString(r.file) + ",\"width\":" + std::to_string(r.width) +
           ",\"height\":" + std::to_string(r.height) + ",\"rotation\":" + Rotation(r) +
           ",\"grid\":" + (r.grid ? "true" : "false") + ",\"givens\":" + JsonString(r.givens) +
           ",\"solved\":" + (r.solved ? "true" : "false") + ",\"solution\":" + JsonString(r.solution) +
           ",\"ms\":" + ms + ",\"engine\":" + JsonString(EngineName(r.engine)) +
           ",\"corners\":" + CornersJson(r.corners) + ",\"reason\":" + JsonString(r.reason) + "}";
}

std::string SolveResultText(const SolveResult& r) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f ms", r.ms);
    std::string out = PrintableName(r.file) + ": " + std::to_string(r.width) + " x " + std::to_string(r.height) + ", ";
    if (r.engine == Engine::Classic) {
        out += (r.rotation != 0 ? "rotation " + Rotation(r) : "no rotation found") + ", " +
               (r.grid ? "grid found" : "no grid") + ", " + (r.solved ? "solved" : "not solved") + ", " + ms + "\n";
    } else {
        // The robust engine says why it claims nothing.
        out += std::string("robust engine, ") + (r.grid ? "grid found, turned " + Rotation(r) + " degrees" : "no grid") +
               ", " + (r.solved ? "solved" : "not solved" + (r.reason.empty() ? "" : " (" + r.reason + ")")) + ", " +
               ms + "\n";
    }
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
