// Builds the page-to-picture homography from rotation, tilt, scale and offset.
#include "scene/ScenePose.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Mat3 {
    double m[3][3];
};

Mat3 Multiply(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

double Radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

}  // namespace

QPointF PageToPicture(const SceneOptions& o, double side, QPointF page) {
    double x = page.x(), y = page.y(), z = 0;
    const double arc = Radians(o.bendDegrees);
    if (arc != 0 && side > 0) {
        const double r = side / std::abs(arc);
        double& along = o.bendAboutRows ? y : x;
        constexpr double kLimit = 80 * std::numbers::pi / 180;
        const double u = along / r, cu = std::clamp(u, -kLimit, kLimit);
        // On the cylinder up to the limit, then along its tangent.
        const double beyond = (u - cu) * r;
        const double depth = r * (1 - std::cos(cu)) + beyond * std::sin(cu);
        along = r * std::sin(cu) + beyond * std::cos(cu);
        z = arc > 0 ? depth : -depth;
    }
    const double t = Radians(o.rotationDegrees);
    const double tx = std::cos(t) * x + std::sin(t) * y, ty = -std::sin(t) * x + std::cos(t) * y;
    const double a = Radians(o.tiltX), b = Radians(o.tiltY);
    const double x1 = std::cos(a) * tx + std::sin(a) * z, z1 = -std::sin(a) * tx + std::cos(a) * z;
    const double X = x1, Y = std::cos(b) * ty - std::sin(b) * z1, Z = std::sin(b) * ty + std::cos(b) * z1;
    const double f = 1.2 * std::max(o.width, o.height);
    const double cx = o.width / 2.0 + o.offsetX * o.width;
    const double cy = o.height / 2.0 - o.offsetY * o.height;
    const double w = std::max(f + Z, 1e-3 * f);
    return {cx + f * X / w, cy + f * Y / w};
}

QTransform ScenePoseTransform(const SceneOptions& o) {
    // In-plane turn, counter-clockwise on screen (y points down).
    const double t = Radians(o.rotationDegrees);
    const Mat3 turn{{{std::cos(t), std::sin(t), 0}, {-std::sin(t), std::cos(t), 0}, {0, 0, 1}}};

    // Tilt: the page plane (x, y, 0) rotated about the vertical axis by a,
    // then about the horizontal axis by b; rows give X, Y and depth Z, each
    // linear in (x, y) because the page is flat.
    const double a = Radians(o.tiltX), b = Radians(o.tiltY);
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double X[3] = {ca, 0, 0};
    const double Y[3] = {sa * sb, cb, 0};
    const double Z[3] = {-sa * cb, sb, 0};

    // Pinhole at focal length f in front of the grid centre, picture centre
    // plus offset as the principal point: x = cx + f X / (f + Z).
    const double f = 1.2 * std::max(o.width, o.height);
    const double cx = o.width / 2.0 + o.offsetX * o.width;
    const double cy = o.height / 2.0 - o.offsetY * o.height;
    Mat3 project{};
    for (int j = 0; j < 3; ++j) {
        const double w = Z[j] + (j == 2 ? f : 0);
        project.m[0][j] = f * X[j] + cx * w;
        project.m[1][j] = f * Y[j] + cy * w;
        project.m[2][j] = w;
    }
    Mat3 h = Multiply(project, turn);
    const double n = h.m[2][2];
    for (auto& row : h.m)
        for (double& v : row) v /= n;

    // QTransform maps row vectors: x' = m11 x + m21 y + m31.
    return QTransform(h.m[0][0], h.m[1][0], h.m[2][0],
                      h.m[0][1], h.m[1][1], h.m[2][1],
                      h.m[0][2], h.m[1][2], h.m[2][2]);
}
