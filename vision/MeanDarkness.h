// How much darker each pixel is than the mean of its column around it (the
// 2 * radius + 1 rows centred on it, the edge rows repeated outwards), 0
// where it is lighter: the profile across a grid's horizontal lines, to
// which the lines crossing them add nothing. The same bytes as
//   cv::blur(grey, mean, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
//   cv::subtract(mean, grey, dark);
// in one pass (a region of a larger picture and windows over 256 rows are
// left to OpenCV). Along the rows, the vertical lines' profile, as the
// grid lies (no transposed copy).
#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace vision {

// `grey` CV_8UC1; `dark` becomes CV_8UC1 of its size (not `grey` itself).
// `allowAvx2`: false takes the plain loops even where the processor has AVX2
// (for the tests of both).
void DarknessBelowColumnMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2 = true);

// The same against the mean of the pixel's row around it (the 2 * radius + 1
// columns centred on it): cv::blur with cv::Size(2 * radius + 1, 1).
void DarknessBelowRowMean(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2 = true);

// The same a few rows at a time, each made when first asked for: a row's
// darkness needs nothing but its own row, and the vertical lines' profiles
// read the rows near the horizontal lines only. `grey` and `dark` (created
// here, as above) must outlive it; a picture the own passes do not take
// has its whole darkness made at once.
class RowMeanDarknessRows {
public:
    RowMeanDarknessRows(const cv::Mat& grey, int radius, cv::Mat& dark, bool allowAvx2 = true);
    // rows [y0, y1) of `dark` made (clipped to the picture)
    void Need(int y0, int y1) {
        // mostly asked again for rows made before
        y0 = y0 < 0 ? 0 : y0;
        y1 = y1 > int(made_.size()) ? int(made_.size()) : y1;
        for (int y = y0; y < y1; ++y)
            if (!made_[size_t(y)]) return MakeMissing(y, y1);
    }

private:
    void MakeMissing(int y0, int y1);
    void MakeRows(int y0, int y1);

    const cv::Mat& grey_;
    cv::Mat& dark_;
    int radius_;
    bool avx2_ = false;
    std::vector<uint8_t> made_;  // per row; empty when all was made at once
    std::vector<uint8_t> row_;
    std::vector<uint16_t> run16_;
    std::vector<uint32_t> run32_;
};

}  // namespace vision
