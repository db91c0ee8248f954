// Parses the command line of ninelight-solve.
#include "tools/SolveOptions.h"

#include <charconv>
#include <utility>

// Turns the arguments of ninelight-solve into a SolveOptions. ParseSolveOptions walks the
// arguments once from left to right, writes each recognised one straight into the caller's struct
// and stops at the first bad one with a message in error. The list after --options goes to
// ParseDisplayOptions, which looks its names up in kSwitches. Rules that span several arguments,
// such as camera against images, are checked only after the walk, when the order of the arguments
// no longer matters.
const char* const kSolveUsage =
    "Usage: ninelight-solve [--engine classic|robust] [--json] [--frames N] [--bits 24|32]\n"
    "                       [--options LIST] [-o OUT.png] IMAGE...\n"
    "       ninelight-solve --camera SOURCE [--engine classic|robust] [--frames N] [--json]\n"
    "                       [--bits 24|32] [--options LIST] [-o OUT.png]\n"
    "\n"
    "Finds, reads and solves the Sudoku in each image with the per-frame pipeline,\n"
    "as the camera view would, and prints the givens and the solution.\n"
    "\n"
    "  --engine NAME    robust (default): claims a solution only when the board read\n"
    "                   has exactly one; classic: the exact original chain\n"
    "  --json           one JSON object per image on one line\n"
    "  --frames N       run the pipeline N times per image (default 1), each on a\n"
    "                   fresh copy, the solution history carrying over\n"
    "  --bits 24|32     frame depth, of the images or the camera's (default 24)\n"
    "  --options LIST   comma-separated display switches to turn on, all others off:\n"
    "                   showBlackPixels, showWhitePixels, showRotation, showRectSearch,\n"
    "                   showRect, showLineSearch, showGridLines, showOcr,\n"
    "                   showRecentSolution, showFinalSolution, smallFont\n"
    "                   (default: showGridLines,showFinalSolution)\n"
    "  -o OUT.png       write the last frame with the overlays as PNG; with several\n"
    "                   images (or OUT ending in /) OUT names a folder that gets one\n"
    "                   IMAGE-NAME.png each\n"
    "  --camera SOURCE  take N frames from a camera source (auto, demo, none,\n"
    "                   /dev/videoN, image:FILE) instead of image files\n"
    "  --help           show this text\n"
    "\n"
    "Exit status: 0 every image got a claimed solution, 1 one did not, 2 bad usage\n"
    "or an image that cannot be read.\n";

namespace {

// Pairs each command-line name with a pointer to its DisplayOptions field, so one loop can clear
// the fields and another can set them. A field without an entry here cannot be named in --options
// and keeps its default there instead of being cleared. The usage text repeats these names by
// hand, so the two must change together.
constexpr std::pair<const char*, int32_t DisplayOptions::*> kSwitches[] = {
    {"showBlackPixels", &DisplayOptions::showBlackPixels},
    {"showWhitePixels", &DisplayOptions::showWhitePixels},
    {"showRotation", &DisplayOptions::showRotation},
    {"showRectSearch", &DisplayOptions::showRectSearch},
    {"showRect", &DisplayOptions::showRect},
    {"showLineSearch", &DisplayOptions::showLineSearch},
    {"showGridLines", &DisplayOptions::showGridLines},
    {"showOcr", &DisplayOptions::showOcr},
    {"showRecentSolution", &DisplayOptions::showRecentSolution},
    {"showFinalSolution", &DisplayOptions::showFinalSolution},
    {"smallFont", &DisplayOptions::smallFont},
};

// The whole text must be the number: "3x" stops at the x, so p is not end and the result is false,
// although value already holds 3. A number too large for int sets ec and leaves value alone.
// Negative numbers pass, so the caller checks the range.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

}  // namespace

// Works on a local copy, so a failed call leaves the caller's options as they were. An empty list
// is valid and turns every listed switch off.
bool ParseDisplayOptions(const std::string& list, DisplayOptions& options, std::string& error) {
    DisplayOptions parsed;
    for (const auto& [name, field] : kSwitches) parsed.*field = 0;
    size_t start = 0;
    // The last name has no comma after it, so comma becomes list.size() and start ends up one past
    // it, which stops the loop. For "showOcr,smallFont" (17 characters) start goes 0, 8, 18.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = list.substr(start, comma - start);
        start = comma + 1;
        // Doubled, leading or trailing commas give empty names, which are skipped rather than
        // reported.
        if (name.empty()) continue;
        bool known = false;
        for (const auto& [switchName, field] : kSwitches)
            if (name == switchName) {
                parsed.*field = 1;
                known = true;
            }
        if (!known) {
            error = "unknown display option '" + name + "'";
            return false;
        }
    }
    options = parsed;
    return true;
}

// Options are not reset first: images are appended to what is there, and a repeated option
// overwrites its earlier value. A second --options list therefore replaces the first instead of
// adding to it. After a false return the struct may hold the arguments parsed before the bad one.
bool ParseSolveOptions(const std::vector<std::string>& args, SolveOptions& options, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // An empty argument and a lone "-" count as image names. After "--" everything does, which
        // is how a file whose name starts with a dash can be given.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            options.images.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // --name=value is the same as --name value.
        std::string inlineValue;
        // Needed besides inlineValue to tell "--camera=", an empty value, from "--camera", whose
        // value is the next argument.
        bool hasInline = false;
        // Only the first '=' splits, so "--camera=image:a=b.png" keeps "image:a=b.png" as its
        // value. The value is cut out before arg is shortened, since both come from the same
        // string. Short options are not split: "-o=x" ends up as an unknown option.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            inlineValue = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
            hasInline = true;
        }
        // Fetches the current option's value. Without an inline value it advances i, so the outer
        // loop does not see that argument again. The next argument is taken even when it starts
        // with a dash: "--frames --json" tries to read "--json" as the number and fails.
        auto value = [&](std::string& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // Parsing goes on after the help flag, so a bad argument later in the line is still an
        // error.
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--engine") {
            if (!value(v)) return false;
            if (!ParseEngine(v, options.engine)) {
                error = "--engine must be classic or robust, not '" + v + "'";
                return false;
            }
        } else if (arg == "--frames") {
            if (!value(v)) return false;
            if (!ParseInt(v, options.frames) || options.frames < 1) {
                error = "--frames needs a whole number of at least 1, not '" + v + "'";
                return false;
            }
        } else if (arg == "--bits") {
            if (!value(v)) return false;
            if (v != "24" && v != "32") {
                error = "--bits must be 24 or 32, not '" + v + "'";
                return false;
            }
            options.bitsPerPixel = v == "32" ? 32 : 24;
        } else if (arg == "--options") {
            // Either call has already filled error when it fails, so no message is added here.
            if (!value(v) || !ParseDisplayOptions(v, options.display, error)) return false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(options.output)) return false;
            // Catches "--output=" and an empty argument after -o; an empty output would look the
            // same as the option not being given.
            if (options.output.empty()) {
                error = "-o needs a file name";
                return false;
            }
        } else if (arg == "--camera") {
            if (!value(options.camera)) return false;
            if (options.camera.empty()) {
                error = "--camera needs a source";
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
        // Checked after the chain because arg has lost its "=value" part by then and matches the
        // plain flag. "--json=1" therefore sets json first and then fails.
        if (hasInline && (arg == "--help" || arg == "--json")) {
            error = "option " + arg + " takes no value";
            return false;
        }
    }
    // Help comes before the source checks, so "--help" alone succeeds without an image.
    if (options.help) return true;
    if (!options.camera.empty() && !options.images.empty()) {
        error = "give either --camera or image files, not both";
        return false;
    }
    if (options.camera.empty() && options.images.empty()) {
        error = "no image given";
        return false;
    }
    return true;
}
