// Formats a solve result as one JSON line or as readable grids.
#include "tools/SolveReport.h"

#include <cstdio>

#include "imageio/FileAccess.h"

namespace {

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
size_t Utf8Length(const std::string& s, size_t i) {
    // Plain char may be signed, and then bytes from 0x80 up would compare as negative numbers.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
    // The lead byte fixes the length and narrows the second byte where a full range would admit
    // overlong forms, surrogates or values above U+10FFFF. ED A0 80 would be the surrogate U+D800:
    // with lead ED hi is 0x9F, so A0 is refused.
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, lo = lead == 0xE0 ? 0xA0 : 0x80, hi = lead == 0xED ? 0x9F : 0xBF;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, lo = lead == 0xF0 ? 0x90 : 0x80, hi = lead == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    // The length test must come first: it keeps the byte reads here and in the loop below inside
    // the string when a sequence is cut off at the end.
    if (i + n > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

// A JSON string; bytes that are not UTF-8 (a name in another encoding)
// become U+FFFD, so the line stays valid JSON.
std::string JsonString(const std::string& s) {
    std::string out = "\"";
    // The loop header does not advance i, because each branch moves on by what it consumed: n
    // bytes for a valid sequence, one otherwise.
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0x80) {
            const size_t n = Utf8Length(s, i);
            if (n == 0) {
                out += "\\ufffd";
                ++i;
                continue;
            }
            out.append(s, i, n);
            i += n;
            continue;
        } else {
            out += static_cast<char>(c);
        }
        ++i;
    }
    return out + "\"";
}

// One line of a 9 x 9 grid, boxes separated by bars.
std::string GridLine(const std::string& cells, int row) {
    // Cells must hold 81 characters, as row 8 reads indexes 72 to 80. The result is 21 characters
    // wide: 9 cells, 8 spaces and two bars of 2.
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
        // The comma goes before each point but the first, when out is still just "[". No corners
        // give "[]".
        std::snprintf(point, sizeof point, "%s[%.1f,%.1f]", out.size() > 1 ? "," : "", p.x, p.y);
        out += point;
    }
    return out + "]";
}

}  // namespace

// Everything but the file name, size and time comes from the last frame's outcome. The solved flag
// and the solution text are copied from separate fields, so neither is derived from the other.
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

// Every key is written whatever the outcome, with "" or [] for what is absent. No newline is
// added, unlike in SolveResultText.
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
    // Past this point at least one grid exists; a missing one shows "none" in its first row and
    // blanks below.
    if (r.givens.empty() && r.solution.empty()) return out + "Givens: none    Solution: none\n";
    out += "Givens                   Solution\n";
    for (int row = 0; row < 9; ++row) {
        if (row == 3 || row == 6) {
            // The left column is 25 wide: the 21 of a grid line and 4 spaces. The blank filler has
            // the same width, so the right grid stays aligned without givens.
            out += r.givens.empty() ? std::string(25, ' ') : "------+-------+------    ";
            out += r.solution.empty() ? "" : "------+-------+------";
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\n';
        }
        std::string left = r.givens.empty() ? (row == 0 ? "none" : "") : GridLine(r.givens, row);
        const std::string right = r.solution.empty() ? (row == 0 ? "none" : "") : GridLine(r.solution, row);
        // Pads "none", an empty text or a 21-character grid line to the same column. The trim
        // below removes the padding again when nothing follows, and stops at the previous newline.
        left.resize(25, ' ');
        out += left + right;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        out += '\n';
    }
    return out;
}
