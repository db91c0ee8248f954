// Desk texture, light fall-off, blur and sensor noise for rendered scenes.
#include "scene/SceneEffects.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Rounds before limiting, so 254.6 becomes 255 and -3 becomes 0. Without the limit, the narrowing
// cast would wrap bright values round to dark ones.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// Valid for 32-bit images only, since it reinterprets the scan line's bytes as QRgb values.
QRgb* Row(QImage& image, int y) { return reinterpret_cast<QRgb*>(image.scanLine(y)); }

}  // namespace

// Overwrites the whole image, so it has to run before anything else is drawn. The same size and
// seed give the same desk.
void PaintDeskTexture(QImage& image, uint32_t seed) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return;
    std::mt19937 rng(seed * 2654435761u + 17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);

    // Coarse lattice of brightness offsets, bilinearly interpolated: blotches
    // a few dozen pixels across, like wood or a worn desk surface.
    const int step = std::max(8, std::min(w, h) / 12);
    // Two extra nodes keep the lookups at `ix + 1` and `iy + 1` inside the lattice. For 640 x 480
    // the step is 40 and `gw` is 18; the last column has `ix` 15 and reads node 16.
    const int gw = w / step + 2, gh = h / step + 2;
    std::vector<double> lattice(static_cast<size_t>(gw) * gh);
    for (double& v : lattice) v = 14.0 * unit(rng);
    // Fine grain, stretched along the rows like wood fibre: one offset per
    // column and row from a small table.
    std::vector<int> grain(256);
    // Whole offsets from -6 to 6. The table's 256 entries match the `& 255` masks below, which
    // wrap any index into it.
    for (int& g : grain) g = static_cast<int>(std::lround(6.0 * unit(rng)));

    for (int y = 0; y < h; ++y) {
        QRgb* row = Row(image, y);
        const double fy = static_cast<double>(y) / step;
        const int iy = static_cast<int>(fy);
        const double ty = fy - iy;
        for (int x = 0; x < w; ++x) {
            const double fx = static_cast<double>(x) / step;
            const int ix = static_cast<int>(fx);
            const double tx = fx - ix;
            auto at = [&](int gx, int gy) { return lattice[static_cast<size_t>(gy) * gw + gx]; };
            // Blends the four surrounding nodes by the pixel's place between them, so brightness
            // runs on without a step from one lattice cell to the next.
            const double blotch = (at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx) * (1 - ty) +
                                  (at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx) * ty;
            // The first grain term holds for 16 pixels along a row and makes the streaks; the
            // second changes at every pixel and counts half. The sum stays within 14 + 6 + 3 = 23
            // either way.
            const double v = blotch + grain[(y * 7 + x / 16) & 255] + grain[(x * 13 + y * 3) & 255] / 2;
            // One offset for all three channels varies the brightness around a fixed brown. Red,
            // for example, stays between 69 and 115.
            row[x] = qRgb(Clamp8(92 + v), Clamp8(76 + v), Clamp8(62 + v));
        }
    }
}

// Scales the channels by a factor that falls linearly along both axes. Strength is limited to
// 0..1, so the factor cannot go negative.
void DarkenTowardsCorner(QImage& image, double strength) {
    strength = std::clamp(strength, 0.0, 1.0);
    const int w = image.width(), h = image.height();
    if (strength == 0 || w <= 0 || h <= 0) return;
    for (int y = 0; y < h; ++y) {
        QRgb* row = Row(image, y);
        for (int x = 0; x < w; ++x) {
            // Runs from 0 at the top left to almost 1 at the bottom right. At strength 0.5 the
            // top-left pixel is unchanged, the top right keeps about 0.75 of its light and the
            // bottom right about half.
            const double d = 0.5 * (static_cast<double>(x) / w + static_cast<double>(y) / h);
            const double k = 1.0 - strength * d;
            row[x] = qRgb(Clamp8(qRed(row[x]) * k), Clamp8(qGreen(row[x]) * k), Clamp8(qBlue(row[x]) * k));
        }
    }
}

// `radius` is the Gaussian's standard deviation, not the kernel's reach. A Gaussian separates into
// a row pass and a column pass, which costs far fewer reads than a square kernel: 22 per pixel
// instead of 121 at radius 1.5.
void GaussianBlur(QImage& image, double radius) {
    const int w = image.width(), h = image.height();
    if (radius <= 0 || w <= 0 || h <= 0) return;
    // Three deviations hold nearly all of the weight. Radius 1.5 gives a reach of 5 and thus 11
    // weights.
    const int reach = std::max(1, static_cast<int>(std::ceil(3 * radius)));
    std::vector<double> kernel(2 * reach + 1);
    double sum = 0;
    for (int i = -reach; i <= reach; ++i) sum += kernel[i + reach] = std::exp(-0.5 * i * i / (radius * radius));
    // Weights that add up to 1 leave the overall brightness unchanged, also after the tails are
    // cut off.
    for (double& k : kernel) k /= sum;

    // One pass along rows, one along columns, each from a copy of the source.
    auto pass = [&](bool alongRows) {
        // The copy is needed because rows are overwritten in place; reading from `image` would mix
        // already blurred neighbours into later pixels.
        const QImage source = image.copy();
        for (int y = 0; y < h; ++y) {
            QRgb* out = Row(image, y);
            for (int x = 0; x < w; ++x) {
                double r = 0, g = 0, b = 0;
                for (int i = -reach; i <= reach; ++i) {
                    // Beyond the border the edge pixel is repeated, so the margins do not darken
                    // as they would if missing pixels counted as black.
                    const int sx = alongRows ? std::clamp(x + i, 0, w - 1) : x;
                    const int sy = alongRows ? y : std::clamp(y + i, 0, h - 1);
                    const QRgb p = reinterpret_cast<const QRgb*>(source.constScanLine(sy))[sx];
                    const double k = kernel[i + reach];
                    r += k * qRed(p);
                    g += k * qGreen(p);
                    b += k * qBlue(p);
                }
                out[x] = qRgb(Clamp8(r), Clamp8(g), Clamp8(b));
            }
        }
    };
    pass(true);
    // Takes its own copy when called, so it works on the result of the row pass; together they
    // make the two-dimensional blur.
    pass(false);
}

// Adds independent offsets to red, green and blue, giving coloured grain rather than grey. The
// same seed repeats the same pattern.
void AddSensorNoise(QImage& image, double sigma, uint32_t seed) {
    if (sigma <= 0) return;
    // A table of Gaussian draws picked by a fast generator: a full picture
    // needs millions of draws, and the table keeps the distribution.
    constexpr int kTableBits = 14;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<int> table(1 << kTableBits);
    // Offsets are rounded to whole levels, so a very small sigma has almost no effect: at 0.1 a
    // draw must lie five deviations out to reach 1.
    for (int& v : table) v = static_cast<int>(std::lround(noise(rng)));
    uint64_t state = (static_cast<uint64_t>(seed) << 32) ^ 0x9E3779B97F4A7C15ull;
    auto next = [&state] {  // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    // Keeps 14 bits, an index from 0 to 16383. One 64-bit draw serves a whole pixel: bits 0 to 13
    // pick red's offset, 14 to 27 green's and 28 to 41 blue's.
    constexpr uint64_t kMask = (1u << kTableBits) - 1;
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = Row(image, y);
        for (int x = 0; x < image.width(); ++x) {
            const uint64_t r = next();
            const QRgb p = row[x];
            row[x] = qRgb(clamp(qRed(p) + table[r & kMask]), clamp(qGreen(p) + table[(r >> kTableBits) & kMask]),
                          clamp(qBlue(p) + table[(r >> 2 * kTableBits) & kMask]));
        }
    }
}

// Moves pixels towards white by a share that falls off as a Gaussian from a seeded centre, which
// lies in the middle 40 percent of the width and height.
void AddGlare(QImage& image, double strength, uint32_t seed) {
    strength = std::clamp(strength, 0.0, 1.0);
    const int w = image.width(), h = image.height();
    if (strength == 0 || w <= 0 || h <= 0) return;
    std::mt19937 rng(seed * 2654435761u + 91);
    std::uniform_real_distribution<double> place(0.3, 0.7);
    const double cx = place(rng) * w, cy = place(rng) * h;
    // An ellipse a little wider than tall, as a lamp's reflection on a curved page.
    const double rx = 0.22 * std::max(w, h), ry = 0.15 * std::max(w, h);
    for (int y = 0; y < h; ++y) {
        QRgb* row = Row(image, y);
        const double dy = (y - cy) / ry;
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx;
            const double k = strength * std::exp(-(dx * dx + dy * dy));
            // Below this share a channel would move by at most 0.255, which rounds away, so
            // skipping the pixel changes nothing.
            if (k < 1e-3) continue;
            const QRgb p = row[x];
            // Goes the share k of the remaining way to 255, so the result cannot overshoot: 100 at
            // k = 0.5 becomes 177.5, stored as 178.
            row[x] = qRgb(Clamp8(qRed(p) + (255 - qRed(p)) * k), Clamp8(qGreen(p) + (255 - qGreen(p)) * k),
                          Clamp8(qBlue(p) + (255 - qBlue(p)) * k));
        }
    }
}

// `through` is a point on the edge in picture coordinates, and `angle` is the edge's direction in
// radians. At angle 0 the normal is (0, 1), so the part below the edge is shaded.
void CastShadowEdge(QImage& image, double strength, QPointF through, double angle) {
    strength = std::clamp(strength, 0.0, 1.0);
    const int w = image.width(), h = image.height();
    if (strength == 0 || w <= 0 || h <= 0) return;
    const double nx = -std::sin(angle), ny = std::cos(angle);  // the normal towards the shadow
    for (int y = 0; y < h; ++y) {
        QRgb* row = Row(image, y);
        for (int x = 0; x < w; ++x) {
            // Signed distance in pixels from the edge to the pixel's centre, positive on the
            // shadowed side; it is a true distance because the normal has length 1.
            const double d = (x + 0.5 - through.x()) * nx + (y + 0.5 - through.y()) * ny;
            // The change is spread over two pixels, from d = -1 to d = 1, which avoids a jagged
            // edge. With strength 0.4 a pixel on the edge keeps 0.8 of its light and one well
            // inside the shadow 0.6.
            const double k = 1.0 - strength * std::clamp(0.5 + d / 2, 0.0, 1.0);
            if (k >= 1) continue;
            row[x] = qRgb(Clamp8(qRed(row[x]) * k), Clamp8(qGreen(row[x]) * k), Clamp8(qBlue(row[x]) * k));
        }
    }
}

// Full strength within `radius`, then a smooth fade that ends at twice the radius. The centre may
// lie outside the picture.
void AddSpecularSpot(QImage& image, double strength, QPointF centre, double radius) {
    strength = std::clamp(strength, 0.0, 1.0);
    const int w = image.width(), h = image.height();
    if (strength == 0 || radius <= 0 || w <= 0 || h <= 0) return;
    // Limits the work to the square around the spot, cut to the picture. If they do not meet, the
    // bounds cross and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(centre.x() - 2 * radius)), x1 = std::min(w - 1, static_cast<int>(centre.x() + 2 * radius));
    const int y0 = std::max(0, static_cast<int>(centre.y() - 2 * radius)), y1 = std::min(h - 1, static_cast<int>(centre.y() + 2 * radius));
    for (int y = y0; y <= y1; ++y) {
        QRgb* row = Row(image, y);
        for (int x = x0; x <= x1; ++x) {
            const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y()) / radius;
            // Is 1 up to one radius and 0 from two radii on. The cubic in the next line flattens
            // both ends, so no ring shows where the fade starts or stops; at d = 1.5 both values
            // are 0.5.
            const double fall = std::clamp(2.0 - d, 0.0, 1.0);
            const double k = strength * fall * fall * (3 - 2 * fall);
            if (k <= 0) continue;
            const QRgb p = row[x];
            row[x] = qRgb(Clamp8(qRed(p) + (255 - qRed(p)) * k), Clamp8(qGreen(p) + (255 - qGreen(p)) * k),
                          Clamp8(qBlue(p) + (255 - qBlue(p)) * k));
        }
    }
}

// Encodes to memory and decodes again to pick up real compression artefacts. If either step fails,
// the input comes back unchanged, so the caller gets a usable image but no sign of the failure.
QImage JpegRoundTrip(const QImage& image, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG", std::clamp(quality, 1, 100))) return image;
    QImage decoded;
    if (!decoded.loadFromData(bytes, "JPEG")) return image;
    // The decoder may choose another pixel format, so the 32-bit layout that Row relies on is
    // restored.
    return decoded.convertToFormat(QImage::Format_RGB32);
}
