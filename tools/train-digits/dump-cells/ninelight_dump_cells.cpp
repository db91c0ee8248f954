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
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <opencv2/core.hpp>

#include "imageio/ImageFile.h"
#include "vision/CellSampler.h"
#include "vision/GridFinder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ninelight-dump-cells PHOTO_FOLDER OUT_FOLDER\n");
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
        // the finder takes a top-down picture
        cv::Mat picture(frame.height, frame.width, CV_8UC3);
        const size_t rowBytes = size_t(frame.width) * 3;
        for (int y = 0; y < frame.height; ++y)
            std::copy_n(frame.pixels.data() + size_t(frame.height - 1 - y) * rowBytes, rowBytes, picture.ptr(y));
        const auto lattice = vision::FindLattice(picture);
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
