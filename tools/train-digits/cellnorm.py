"""The network's input: one cell cut out of a picture and normalised.

This is the single definition the engine's vision/CellSampler.cpp mirrors
step for step; change one, change both (tests/vision/fixtures/cellnorm.*
holds a case computed here that the C++ side must reproduce).

1. The cell is the quadrilateral of its four lattice crossings, in picture
   coordinates (origin at the centre of the top-left pixel, y down), in the
   order top-left, top-right, bottom-right, bottom-left of the cell as read.
2. A homography maps the unit square onto it (corners in that order);
   sample (i, j) of the SIZE x SIZE patch sits at u = MARGIN + (j + 0.5) *
   STEP, v = MARGIN + (i + 0.5) * STEP with STEP = (1 - 2 MARGIN) / SIZE:
   the cell without a thin band along its edges, where the grid lines are
   and no digit is. Computed in double precision.
3. Grey is the integer luma (1868 B + 9617 G + 4899 R + 8192) >> 14 of each
   pixel (OpenCV's BGR2GRAY), interpolated bilinearly in single precision,
   the picture's border pixels repeated outside it.
4. With m the patch's mean and s its standard deviation (population), the
   input is (m - g) * (1 / max(s, STD_FLOOR)): ink positive, paper near zero, and a
   blank cell stays flat instead of having its noise blown up.
A cell whose corners are not finite, or whose quadrilateral is not convex
with a positive area, gives an all-zero patch.
"""
import numpy as np

SIZE = 20
MARGIN = 0.1
STD_FLOOR = 10.0
LUMA_B, LUMA_G, LUMA_R, LUMA_SHIFT = 1868, 9617, 4899, 14
# the cheap ink test: the grey's spread over the patch's central half
CENTRE = (SIZE // 4, SIZE - SIZE // 4)
CENTRE_ROW_STEP = 2
COORD_LIMIT = 1e6  # corners farther out than this are treated as broken


def square_to_quad(q):
    """Coefficients (a, b, c, d, e, f, g, h) of the homography taking the unit
    square's corners (0,0), (1,0), (1,1), (0,1) to q[0..3], or None when q
    is not a convex quadrilateral of positive area."""
    q = np.asarray(q, dtype=np.float64)
    if q.shape != (4, 2) or not np.all(np.isfinite(q)) or np.any(np.abs(q) > COORD_LIMIT):
        return None
    # convex and consistently oriented: every turn has the same sign
    crosses = []
    for k in range(4):
        p0, p1, p2 = q[k], q[(k + 1) % 4], q[(k + 2) % 4]
        crosses.append((p1[0] - p0[0]) * (p2[1] - p1[1]) - (p1[1] - p0[1]) * (p2[0] - p1[0]))
    if not (all(c > 0 for c in crosses) or all(c < 0 for c in crosses)):
        return None
    (x0, y0), (x1, y1), (x2, y2), (x3, y3) = q
    dx1, dx2, dx3 = x1 - x2, x3 - x2, x0 - x1 + x2 - x3
    dy1, dy2, dy3 = y1 - y2, y3 - y2, y0 - y1 + y2 - y3
    den = dx1 * dy2 - dx2 * dy1
    if den == 0.0:
        return None
    g = (dx3 * dy2 - dx2 * dy3) / den
    h = (dx1 * dy3 - dx3 * dy1) / den
    a = x1 - x0 + g * x1
    b = x3 - x0 + h * x3
    d = y1 - y0 + g * y1
    e = y3 - y0 + h * y3
    return (a, b, x0, d, e, y0, g, h)


def luma(bgr):
    """Grey (float32 holding integers 0..255) of a picture given as rows
    top-down, channels B, G, R (integral values 0..255, any dtype)."""
    b = bgr[..., 0].astype(np.int64)
    g = bgr[..., 1].astype(np.int64)
    r = bgr[..., 2].astype(np.int64)
    return ((LUMA_B * b + LUMA_G * g + LUMA_R * r + (1 << (LUMA_SHIFT - 1))) >> LUMA_SHIFT).astype(np.float32)


_STEP = (1.0 - 2.0 * MARGIN) / SIZE
_UV = MARGIN + (np.arange(SIZE, dtype=np.float64) + 0.5) * _STEP


def sample_cell(grey, quad):
    """The SIZE x SIZE grey patch of one cell (float32), or None when the
    quadrilateral is broken. grey: picture rows top-down."""
    hcoef = square_to_quad(quad)
    if hcoef is None:
        return None
    a, b, c, d, e, f, g, h = hcoef
    u = _UV[None, :]
    v = _UV[:, None]
    w = g * u + h * v + 1.0
    x = (a * u + b * v + c) / w
    y = (d * u + e * v + f) / w
    hgt, wid = grey.shape
    x = np.clip(x, 0.0, wid - 1.0)
    y = np.clip(y, 0.0, hgt - 1.0)
    x0 = np.floor(x)
    y0 = np.floor(y)
    fx = (x - x0).astype(np.float32)
    fy = (y - y0).astype(np.float32)
    x0 = x0.astype(np.int64)
    y0 = y0.astype(np.int64)
    x1 = np.minimum(x0 + 1, wid - 1)
    y1 = np.minimum(y0 + 1, hgt - 1)
    top = grey[y0, x0] + fx * (grey[y0, x1] - grey[y0, x0])
    bot = grey[y1, x0] + fx * (grey[y1, x1] - grey[y1, x0])
    return (top + fy * (bot - top)).astype(np.float32)


def normalise(patch):
    """Network input from a grey patch (float32, SIZE x SIZE)."""
    if patch is None:
        return np.zeros((SIZE, SIZE), np.float32)
    p = patch.astype(np.float64)
    m = p.mean()
    s = np.sqrt(((p - m) ** 2).mean())
    return ((m - p) * (1.0 / max(s, STD_FLOOR))).astype(np.float32)


def centre_spread(patch):
    """The engine's ink test measure: the grey's standard deviation over the
    patch's central half, every other row of it (below 4 grey levels it skips
    the network)."""
    if patch is None:
        return 0.0
    c = patch[CENTRE[0]:CENTRE[1]:CENTRE_ROW_STEP, CENTRE[0]:CENTRE[1]].astype(np.float64)
    return float(np.sqrt(((c - c.mean()) ** 2).mean()))


def cell_input(grey, quad):
    return normalise(sample_cell(grey, quad))


def lattice_quads(points):
    """The 81 cell quadrilaterals of a 10 x 10 lattice (points[10r+c] = (x, y)),
    in reading order of the lattice."""
    pts = np.asarray(points, dtype=np.float64).reshape(10, 10, 2)
    quads = []
    for r in range(9):
        for c in range(9):
            quads.append([pts[r, c], pts[r, c + 1], pts[r + 1, c + 1], pts[r + 1, c]])
    return quads


def rotate_lattice(points, k):
    """Mirror of vision::RotateLattice: the lattice in the reading order of a
    puzzle printed at k counter-clockwise quarter turns."""
    pts = np.asarray(points, dtype=np.float64).reshape(10, 10, 2)
    k %= 4
    out = np.empty_like(pts)
    for r in range(10):
        for c in range(10):
            sr, sc = r, c
            for _ in range(k):
                sr, sc = 9 - sc, sr
            out[r, c] = pts[sr, sc]
    return out.reshape(100, 2)
