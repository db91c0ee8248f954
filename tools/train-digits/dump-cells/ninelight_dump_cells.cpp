// ninelight-dump-cells: for each photo of a folder (manifest.tsv), the
// lattice the robust engine finds and the 81 network inputs its sampler cuts
// through it, so that the digit network trains on what the engine sees.
//
//   ninelight-dump-cells PHOTO_FOLDER OUT_FOLDER
//
// Writes OUT_FOLDER/NAME.lattice (a first line "lattice", then the 100
// crossings "x y" in the picture's order) and NAME.cells (81 x kCellPixels
// little-endian floats, the picture's order) for every photo with a grid.
// Photos are read as the tool reads them (EXIF orientation applied).
//
//   ninelight-dump-cells --read [--model FILE] IMAGE...
//
// Prints, for each image, the guard's claim and the reader's view of every
// cell at the claimed (or likeliest) turn: every class from 0.001 on of each
// cell whose first is not sure or whose second is above 0.001, the way to
// look at a misread without the sweep around it; and which cells the ink
// test kept from the network.
#include <algorithm>
#include <cstdio>
#include <span>
#include <fstream>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>

#include "imageio/ImageFile.h"
#include "vision/BoardGuard.h"
#include "vision/CellSampler.h"
#include "vision/DigitNetwork.h"
#include "vision/GridFinder.h"

namespace {

// the finder takes a top-down picture
cv::Mat TopDown(const Frame& frame) {
    cv::Mat picture(frame.height, frame.width, CV_8UC3);
    const size_t rowBytes = size_t(frame.width) * 3;
    for (int y = 0; y < frame.height; ++y)
        std::copy_n(frame.pixels.data() + size_t(frame.height - 1 - y) * rowBytes, rowBytes, picture.ptr(y));
    return picture;
}

char ClassChar(int k) { return k ? static_cast<char>('0' + k) : '.'; }

int ReadImages(int argc, char** argv) {
    std::string model = vision::DigitNetwork::DefaultModelPath();
    int first = 2;
    if (argc > 3 && std::string(argv[2]) == "--model") model = argv[3], first = 4;
    std::string error;
    const auto network = vision::DigitNetwork::Load(model, &error);
    if (!network) {
        std::fprintf(stderr, "ninelight-dump-cells: %s\n", error.c_str());
        return 2;
    }
    for (int a = first; a < argc; ++a) {
        Frame frame;
        if (!LoadImageFrame(argv[a], 24, frame, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[a], error.c_str());
            continue;
        }
        const auto lattice = vision::FindLattice(TopDown(frame));
        if (!lattice) {
            std::printf("%s: no grid\n", argv[a]);
            continue;
        }
        const vision::TurnReading r = network->Read(frame.View(), *lattice);
        const vision::BoardClaim claim =
            vision::GuardTurns(std::span<const vision::CellProbabilities>(r.cells), {}, nullptr, r.turnScore);
        const int t = claim.quarterTurns & 3;
        std::printf("%s: turn %d (scores %.1f %.1f %.1f %.1f) %s%s changes %d\n  read   %s\n", argv[a], t,
                    r.turnScore[0], r.turnScore[1], r.turnScore[2], r.turnScore[3], claim.claimed ? "claimed" : "",
                    claim.reason.c_str(), claim.changes, vision::BoardText(claim.givens).c_str());
        if (claim.claimed) std::printf("  solved %s\n", vision::BoardText(claim.solution).c_str());
        // the cells the ink test kept from the network, as '-'
        std::string blank(81, ' ');
        for (int i = 0; i < 81; ++i) {
            const auto& p = r.cells[static_cast<size_t>(t)][static_cast<size_t>(i)];
            // kBlankEmpty renormalised over the turn's classes, the digits all alike
            if (p[0] >= vision::kBlankEmpty && std::all_of(p.begin() + 2, p.end(), [&p](float v) { return v == p[1]; }))
                blank[i] = '-';
        }
        std::printf("  blank  %s\n", blank.c_str());
        for (int i = 0; i < 81; ++i) {
            const auto& p = r.cells[static_cast<size_t>(t)][static_cast<size_t>(i)];
            int order[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
            std::sort(order, order + 10, [&p](int x, int y) { return p[x] > p[y]; });
            if (p[order[0]] >= 0.9f && p[order[1]] < 0.001f) continue;
            std::printf("  r%dc%d", i / 9, i % 9);
            for (int k = 0; k < 10 && (k < 2 || p[order[k]] >= 0.001f); ++k)
                std::printf(" %c %.4f", ClassChar(order[k]), p[order[k]]);
            if (claim.claimed) std::printf("  (solution %d)", claim.solution[i]);
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--read") return ReadImages(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: ninelight-dump-cells PHOTO_FOLDER OUT_FOLDER\n"
                     "       ninelight-dump-cells --read [--model FILE] IMAGE...\n");
        return 2;
    }
    const std::string in = argv[1], out = argv[2];
    std::ifstream manifest(in + "/manifest.tsv");
    if (!manifest) {
        std::fprintf(stderr, "ninelight-dump-cells: cannot read %s/manifest.tsv\n", in.c_str());
        return 2;
    }
    std::string line;
    std::getline(manifest, line);  // header
    int photos = 0, found = 0;
    while (std::getline(manifest, line)) {
        const std::string name = line.substr(0, line.find('\t'));
        if (name.empty()) continue;
        ++photos;
        Frame frame;
        std::string error;
        if (!LoadImageFrame(in + "/" + name, 24, frame, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            continue;
        }
        const auto lattice = vision::FindLattice(TopDown(frame));
        if (!lattice) {
            std::printf("%s no grid\n", name.c_str());
            continue;
        }
        ++found;
        std::ofstream lf(out + "/" + name + ".lattice");
        lf << "lattice\n";
        for (const cv::Point2f& p : lattice->points) lf << p.x << ' ' << p.y << '\n';
        static vision::CellInputs cells;
        vision::SampleCells(frame.View(), *lattice, cells, vision::SampleMode::Every);
        std::ofstream cf(out + "/" + name + ".cells", std::ios::binary);
        cf.write(reinterpret_cast<const char*>(cells.values.data()), std::streamsize(sizeof(float) * cells.values.size()));
        std::printf("%s grid\n", name.c_str());
    }
    std::printf("%d of %d photos with a grid\n", found, photos);
    return 0;
}
