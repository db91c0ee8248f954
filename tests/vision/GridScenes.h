// Pictures for the grid tests, drawn with OpenCV: a Sudoku page at a pose on
// a desk, and the prints that must never be taken for one.
#pragma once

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "frame/Frame.h"

namespace gridscenes {

struct Pose {
    int width = 640, height = 480;
    double side = 0.7;      // grid side over the picture's height
    double turn = 0;        // degrees, counter-clockwise
    double tiltX = 0;       // perspective: how much the far edge shrinks (0..0.5)
    double shiftX = 0, shiftY = 0;  // fraction of the picture
};

// The page's grid lies at (pad + i * cell) on a square page of `page` pixels.
constexpr int kCell = 40, kPad = 60, kPage = 2 * kPad + 9 * kCell;

enum class Print { Sudoku, SudokuUnderTitleBar, Blank, Text, Chessboard, Calendar, GraphPaper, SixBySix, Desk };

inline void DrawSudoku(cv::Mat& page, std::mt19937& rng) {
    for (int i = 0; i <= 9; ++i) {
        const int t = (i % 3 == 0) ? 4 : 1;
        const int p = kPad + i * kCell;
        cv::line(page, {kPad, p}, {kPad + 9 * kCell, p}, cv::Scalar::all(20), t);
        cv::line(page, {p, kPad}, {p, kPad + 9 * kCell}, cv::Scalar::all(20), t);
    }
    std::uniform_int_distribution<int> digit(1, 9), coin(0, 2);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            if (coin(rng) == 0)
                cv::putText(page, std::to_string(digit(rng)), {kPad + c * kCell + 11, kPad + r * kCell + 32},
                            cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar::all(30), 2, cv::LINE_AA);
}

inline void DrawPrint(Print print, cv::Mat& page, std::mt19937& rng) {
    const int g0 = kPad, g1 = kPad + 9 * kCell;
    switch (print) {
        case Print::Sudoku: DrawSudoku(page, rng); break;
        case Print::SudokuUnderTitleBar:
            // a solid bar with the title in white, its lower edge on the grid's border,
            // and a fold from the grid's side to the page's edge
            DrawSudoku(page, rng);
            cv::rectangle(page, {g0 - 2, g0 - 34}, {g1 + 2, g0}, cv::Scalar::all(25), cv::FILLED);
            cv::putText(page, "SUDOKU 1234", {g0 + 10, g0 - 9}, cv::FONT_HERSHEY_SIMPLEX, 0.8,
                        cv::Scalar::all(235), 2, cv::LINE_AA);
            cv::line(page, {g1, g0 + 4 * kCell + 13}, {kPage, g0 + 4 * kCell + 25}, cv::Scalar::all(40), 3);
            break;
        case Print::Blank: break;
        case Print::Text:
            for (int y = g0 + 20; y < g1; y += 28)
                cv::putText(page, "Lorem ipsum dolor sit amet, 1234 5678", {g0 - 20, y},
                            cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar::all(30), 1, cv::LINE_AA);
            break;
        case Print::Chessboard: {
            const int s = 9 * kCell / 8;
            cv::rectangle(page, {g0, g0}, {g0 + 8 * s, g0 + 8 * s}, cv::Scalar::all(20), 3);
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c)
                    if ((r + c) % 2) cv::rectangle(page, cv::Rect(g0 + c * s, g0 + r * s, s, s), cv::Scalar::all(20), cv::FILLED);
            break;
        }
        case Print::Calendar: {
            const int w = 9 * kCell / 7, h = 9 * kCell / 6;
            for (int i = 0; i <= 7; ++i) cv::line(page, {g0 + i * w, g0}, {g0 + i * w, g0 + 6 * h}, cv::Scalar::all(20), i % 7 ? 1 : 3);
            for (int i = 0; i <= 6; ++i) cv::line(page, {g0, g0 + i * h}, {g0 + 7 * w, g0 + i * h}, cv::Scalar::all(20), i % 6 ? 1 : 3);
            for (int d = 0; d < 31; ++d)
                cv::putText(page, std::to_string(d + 1), {g0 + (d % 7) * w + 6, g0 + (d / 7) * h + 22},
                            cv::FONT_HERSHEY_SIMPLEX, 0.6, cv::Scalar::all(30), 1, cv::LINE_AA);
            break;
        }
        case Print::GraphPaper:
            for (int p = 10; p < kPage - 10; p += 15) {
                cv::line(page, {10, p}, {kPage - 10, p}, cv::Scalar::all(p % 75 == 10 ? 60 : 120), 1);
                cv::line(page, {p, 10}, {p, kPage - 10}, cv::Scalar::all(p % 75 == 10 ? 60 : 120), 1);
            }
            break;
        case Print::SixBySix: {
            const int s = 9 * kCell / 6;
            for (int i = 0; i <= 6; ++i) {
                cv::line(page, {g0, g0 + i * s}, {g0 + 6 * s, g0 + i * s}, cv::Scalar::all(20), i % 2 ? 1 : 4);
                cv::line(page, {g0 + i * s, g0}, {g0 + i * s, g0 + 6 * s}, cv::Scalar::all(20), i % 3 ? 1 : 4);
            }
            break;
        }
        case Print::Desk: break;
    }
}

// A picture (top-down BGR) of the print at the pose; `crossings` gets the
// grid's 100 crossings in picture coordinates.
inline cv::Mat Render(Print print, const Pose& pose, unsigned seed = 1,
                      std::array<cv::Point2f, 100>* crossings = nullptr) {
    std::mt19937 rng(seed);
    cv::Mat page(kPage, kPage, CV_8UC3, cv::Scalar(235, 240, 242));
    DrawPrint(print, page, rng);
    cv::Mat pic(pose.height, pose.width, CV_8UC3, cv::Scalar(70, 90, 110));
    // the desk: a few dark and light blotches
    for (int i = 0; i < 6; ++i)
        cv::circle(pic, {int(rng() % unsigned(std::max(1, pose.width))), int(rng() % unsigned(std::max(1, pose.height)))},
                   int(10 + rng() % 60), cv::Scalar::all(double(rng() % 200)), cv::FILLED);
    if (print != Print::Desk) {
        const double gridPx = pose.side * pose.height;
        const double scale = gridPx / (9.0 * kCell);
        const double a = pose.turn * CV_PI / 180.0;
        const cv::Point2d centre(pose.width * (0.5 + pose.shiftX), pose.height * (0.5 + pose.shiftY));
        auto place = [&](cv::Point2d p) {
            // page point -> picture: centre on the grid, scale, shrink the top edge, turn
            cv::Point2d q = (p - cv::Point2d(kPage / 2.0, kPage / 2.0)) * scale;
            const double v = (q.y / (kPage * scale) + 0.5);  // 0 at the page's top
            q.x *= 1.0 - pose.tiltX * (1.0 - v);
            return cv::Point2f(float(centre.x + q.x * std::cos(a) + q.y * std::sin(a)),
                               float(centre.y - q.x * std::sin(a) + q.y * std::cos(a)));
        };
        const cv::Point2f from[4] = {{0, 0}, {float(kPage), 0}, {float(kPage), float(kPage)}, {0, float(kPage)}};
        cv::Point2f to[4];
        for (int i = 0; i < 4; ++i) to[i] = place(cv::Point2d(from[i]));
        const cv::Mat h = cv::getPerspectiveTransform(from, to);
        cv::warpPerspective(page, pic, h, pic.size(), cv::INTER_AREA, cv::BORDER_TRANSPARENT);
        if (crossings) {
            std::vector<cv::Point2f> src, dst;
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 10; ++c) src.emplace_back(float(kPad + c * kCell), float(kPad + r * kCell));
            cv::perspectiveTransform(src, dst, h);
            for (int i = 0; i < 100; ++i) (*crossings)[i] = dst[i];
        }
    }
    cv::Mat noise(pic.size(), CV_8UC3);
    cv::randn(noise, 0, 4);
    cv::add(pic, noise, pic);
    cv::GaussianBlur(pic, pic, {3, 3}, 0.7);
    return pic;
}

// The grid's outer corners in the picture: the border is drawn 5 pixels thick
// on the page, centred on its line, so its outer edge lies 2.5 page pixels
// beyond the line (pixel centres at integers). `crossings` are the drawn ones
// Render gave, so the page's scale and pose follow from them.
inline std::array<cv::Point2f, 4> DrawnOuterCorners(const std::array<cv::Point2f, 100>& crossings) {
    const float g0 = float(kPad), g1 = float(kPad + 9 * kCell);
    const cv::Point2f page[4] = {{g0, g0}, {g1, g0}, {g1, g1}, {g0, g1}};
    const cv::Point2f drawn[4] = {crossings[0], crossings[9], crossings[99], crossings[90]};
    const cv::Mat h = cv::getPerspectiveTransform(page, drawn);
    std::vector<cv::Point2f> pic;
    const std::vector<cv::Point2f> outer = {{g0 - 2.5f, g0 - 2.5f}, {g1 + 2.5f, g0 - 2.5f},
                                            {g1 + 2.5f, g1 + 2.5f}, {g0 - 2.5f, g1 + 2.5f}};
    cv::perspectiveTransform(outer, pic, h);
    return {pic[0], pic[1], pic[2], pic[3]};
}

// The picture as a bottom-up frame of the given depth.
inline Frame ToFrame(const cv::Mat& bgr, int bits) {
    Frame f(bgr.cols, bgr.rows, bits);
    const int bpp = bits / 8;
    for (int y = 0; y < bgr.rows; ++y) {
        const uint8_t* s = bgr.ptr<uint8_t>(y);
        uint8_t* d = f.pixels.data() + size_t(bgr.rows - 1 - y) * size_t(bgr.cols) * size_t(bpp);
        for (int x = 0; x < bgr.cols; ++x) std::memcpy(d + x * bpp, s + 3 * x, 3);
    }
    return f;
}

}  // namespace gridscenes
