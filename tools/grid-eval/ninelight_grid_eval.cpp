// ninelight-grid-eval: how well the robust engine finds grids in photos.
//
//   ninelight-grid-eval [--debug DIR] [--tolerance F] FOLDER
//
// FOLDER holds the photos and outlines.csv (file, then the four corners of
// the grid's outer border in the photo's pixels, picture order TL, TR, BR,
// BL). Each photo is read as the tool reads it (EXIF orientation applied:
// the outlines of the turned photos are given in the picture as shown),
// searched, and its corners compared: the worst corner's distance over the
// grid's side. Prints one line per photo and a summary; with --debug, writes
// each photo with the threshold, candidates and lattice drawn, as PNG.
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/GridFinder.h"
#include "vision/PictureSource.h"

namespace {

struct Outline {
    std::string file;
    cv::Point2f p[4];
};

std::vector<Outline> ReadOutlines(const std::string& path) {
    std::vector<Outline> out;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::stringstream ss(line);
        Outline o;
        std::string cell;
        if (!std::getline(ss, o.file, ',')) continue;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            std::string x, y;
            ok = bool(std::getline(ss, x, ',')) && bool(std::getline(ss, y, ','));
            if (ok) o.p[i] = cv::Point2f(std::stof(x), std::stof(y));
        }
        if (ok) out.push_back(o);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder, debug;
    double tolerance = 0.03;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--debug" && i + 1 < argc) debug = argv[++i];
        else if (a == "--tolerance" && i + 1 < argc) tolerance = std::atof(argv[++i]);
        else folder = a;
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: ninelight-grid-eval [--debug DIR] [--tolerance F] FOLDER\n");
        return 2;
    }
    cv::setNumThreads(1);
    const std::vector<Outline> outlines = ReadOutlines(folder + "/outlines.csv");
    int within = 0, found = 0;
    double totalMs = 0;
    for (const Outline& o : outlines) {
        QImageReader reader(QString::fromStdString(folder + "/" + o.file));
        // as the tool reads them: EXIF orientation applied (the outlines of
        // the turned photos are given in the picture as shown)
        reader.setAutoTransform(true);
        QImage img = reader.read();
        if (img.isNull()) {
            std::printf("%s unreadable\n", o.file.c_str());
            continue;
        }
        img = img.convertToFormat(QImage::Format_BGR888);
        cv::Mat bgr(img.height(), img.width(), CV_8UC3, img.bits(), size_t(img.bytesPerLine()));
        bgr = bgr.clone();
        const auto t0 = std::chrono::steady_clock::now();
        vision::ReducedGrey scratch;
        vision::GridSearchTrace trace;
        const std::optional<vision::Lattice> l = vision::SearchGrid(vision::SourceOfPicture(bgr), scratch, &trace);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        totalMs += ms;
        double side = 0;
        for (int i = 0; i < 4; ++i) side += cv::norm(o.p[(i + 1) % 4] - o.p[i]) / 4;
        double err = 1e9;
        if (l) {
            ++found;
            const cv::Point2f c[4] = {l->points[0], l->points[9], l->points[99], l->points[90]};
            for (int s = 0; s < 4; ++s) {
                double worst = 0;
                for (int i = 0; i < 4; ++i) worst = std::max(worst, double(cv::norm(c[(i + s) % 4] - o.p[i])));
                err = std::min(err, worst / side);
            }
        }
        const bool ok = err <= tolerance;
        within += ok;
        std::printf("%-16s %s err=%.4f cand=%zu ms=%.2f\n", o.file.c_str(), l ? (ok ? "ok  " : "FAR ") : "NONE",
                    l ? err : -1.0, trace.candidates.size(), ms);
        if (!debug.empty()) {
            cv::Mat out = bgr.clone();
            if (!trace.threshold.empty()) {
                cv::Mat big;
                cv::resize(trace.threshold, big, cv::Size(trace.threshold.cols * trace.factor,
                                                          trace.threshold.rows * trace.factor),
                           0, 0, cv::INTER_NEAREST);
                for (int y = 0; y < big.rows && y < out.rows; ++y)
                    for (int x = 0; x < big.cols && x < out.cols; ++x)
                        if (big.at<uint8_t>(y, x)) out.at<cv::Vec3b>(y, x) = cv::Vec3b(255, 200, 200);
            }
            for (const vision::Quad& q : trace.candidates)
                for (int i = 0; i < 4; ++i)
                    cv::line(out, q[i], q[(i + 1) % 4], cv::Scalar(0, 160, 255), 1, cv::LINE_AA);
            for (int i = 0; i < 4; ++i) cv::line(out, o.p[i], o.p[(i + 1) % 4], cv::Scalar(0, 200, 0), 1, cv::LINE_AA);
            if (l)
                for (int r = 0; r < 10; ++r)
                    for (int c = 0; c < 10; ++c) {
                        if (c < 9) cv::line(out, l->points[10 * r + c], l->points[10 * r + c + 1], cv::Scalar(0, 0, 255), 1, cv::LINE_AA);
                        if (r < 9) cv::line(out, l->points[10 * r + c], l->points[10 * (r + 1) + c], cv::Scalar(0, 0, 255), 1, cv::LINE_AA);
                    }
            QImage q(out.data, out.cols, out.rows, int(out.step), QImage::Format_BGR888);
            q.save(QString::fromStdString(debug + "/" + o.file + ".png"));
        }
    }
    std::printf("\n%d photos, grid found on %d, corners within %.1f%% of the side on %d; mean %.2f ms\n",
                int(outlines.size()), found, 100 * tolerance, within, totalMs / std::max<size_t>(1, outlines.size()));
    return 0;
}
