#include "vision/GridTracker.h"

namespace vision {

GridTracker::Result GridTracker::Next(const PictureSource& src, GridSearchTrace* trace) {
    Result r;
    if (src.Empty()) {
        last_.reset();
        return r;
    }
    if (last_) {
        const Lattice& l = *last_;
        const bool inside = [&] {
            for (const cv::Point2f& p : l.points)
                if (p.x < -0.5f || p.y < -0.5f || p.x > float(src.Width()) || p.y > float(src.Height()))
                    return false;
            return true;
        }();
        if (inside) {
            const Quad outline = {l.points[0], l.points[9], l.points[99], l.points[90]};
            if (std::optional<Lattice> next = FitVerified(src, nullptr, outline, &l)) {
                r.lattice = next;
                r.followed = true;
                last_ = next;
                return r;
            }
        }
    }
    r.lattice = SearchGrid(src, scratch_, trace);
    last_ = r.lattice;
    return r;
}

}  // namespace vision
