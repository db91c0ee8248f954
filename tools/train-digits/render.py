"""Rendered training cells: a printed digit (or an empty cell) in the middle
of a 3 x 3 patch of a printed grid, photographed badly, then cut out through
four jittered corners by the same sampler the engine uses (cellnorm)."""
import io

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

import cellnorm

GLYPH_PX = 96  # glyphs are rendered once at this size and shrunk per sample


class GlyphCache:
    """Per face: digit -> ink mask (float32 0..1, tight box), rendered once."""

    def __init__(self, paths):
        self.masks = {}
        for path in paths:
            try:
                font = ImageFont.truetype(path, GLYPH_PX)
            except OSError:
                continue
            glyphs = []
            for d in range(10):
                im = Image.new("L", (GLYPH_PX * 2, GLYPH_PX * 2), 0)
                ImageDraw.Draw(im).text((GLYPH_PX // 2, GLYPH_PX // 4), str(d), fill=255, font=font)
                a = np.asarray(im, np.float32) / 255.0
                ys, xs = np.nonzero(a > 0.05)
                if len(ys) == 0:
                    break
                glyphs.append(a[ys.min():ys.max() + 1, xs.min():xs.max() + 1])
            if len(glyphs) == 10:
                self.masks[path] = glyphs


def _place(canvas_alpha, mask, cx, cy, height, rng, rot_deg, shear, width_scale, weight):
    """Adds a glyph mask into canvas_alpha (max), centred at (cx, cy)."""
    m = Image.fromarray((mask * 255).astype(np.uint8))
    if weight != 0:
        k = 2 * abs(weight) + 1
        m = m.filter(ImageFilter.MaxFilter(k) if weight > 0 else ImageFilter.MinFilter(k))
    gh, gw = mask.shape
    scale = height / gh
    tw = max(1, int(round(gw * scale * width_scale)))
    th = max(1, int(round(gh * scale)))
    # shrink with a good filter first, then turn and shear with bilinear
    m = m.resize((tw * 2, th * 2), Image.LANCZOS)
    big = Image.new("L", (tw * 4 + 8, th * 4 + 8), 0)
    big.paste(m, (tw + 4, th + 4))
    big = big.rotate(rot_deg, resample=Image.BILINEAR)
    if shear:
        w0, h0 = big.size
        big = big.transform((w0, h0), Image.AFFINE, (1, shear, -shear * h0 / 2, 0, 1, 0), resample=Image.BILINEAR)
    big = big.resize((big.size[0] // 2, big.size[1] // 2), Image.BILINEAR)
    a = np.asarray(big, np.float32) / 255.0
    h, w = a.shape
    x0 = int(round(cx - w / 2))
    y0 = int(round(cy - h / 2))
    H, W = canvas_alpha.shape
    sx0, sy0 = max(0, -x0), max(0, -y0)
    dx0, dy0 = max(0, x0), max(0, y0)
    dx1, dy1 = min(W, x0 + w), min(H, y0 + h)
    if dx1 <= dx0 or dy1 <= dy0:
        return
    region = canvas_alpha[dy0:dy1, dx0:dx1]
    np.maximum(region, a[sy0:sy0 + (dy1 - dy0), sx0:sx0 + (dx1 - dx0)], out=region)


def _ink_colour(rng, paper):
    r = rng.random()
    if r < 0.12:  # red givens
        base = np.array([40, 40, 200]) * rng.uniform(0.6, 1.1)
    elif r < 0.17:  # blue
        base = np.array([170, 60, 30]) * rng.uniform(0.6, 1.1)
    else:
        base = np.full(3, rng.uniform(0, 90))
    return np.clip(base, 0, 255)


def render_cell(rng, glyphs, face, digit, turn):
    """One training input (SIZE x SIZE float32). digit 0 = empty cell."""
    C = int(np.exp(rng.uniform(np.log(16), np.log(64))))
    N = 3 * C
    paper_level = rng.uniform(110, 255)
    paper = np.clip(paper_level * (1 + rng.normal(0, 0.04, 3)), 0, 255)
    ink = _ink_colour(rng, paper)
    # a share of clean prints: without them a face's plain glyph is only
    # ever seen battered, and a clear, large digit can read as its look-alike
    # (a 3 whose ball terminals nearly close it, as an 8)
    clean = rng.random() < 0.2
    contrast = rng.uniform(0.7, 1.0) if clean else rng.uniform(0.3, 1.0)
    ink = paper + (ink - paper) * contrast

    img = np.ones((N, N, 3), np.float32) * paper

    # a shaded patch over the centre cell (and maybe beyond)
    if rng.random() < 0.15:
        tint = np.clip(paper * rng.uniform(0.65, 0.97, 3), 0, 255)
        x0 = C if rng.random() < 0.7 else 0
        x1 = 2 * C if rng.random() < 0.7 else N
        img[C:2 * C, x0:x1] = tint

    # grid lines at the centre cell's edges: thin cell lines or thick box lines
    lines = np.zeros((N, N), np.float32)
    line_level = rng.uniform(0.4, 1.0) if rng.random() < 0.2 else 1.0
    for pos, vertical in ((C, True), (2 * C, True), (C, False), (2 * C, False)):
        thick = rng.random() < 0.3
        t = C * (rng.uniform(0.06, 0.12) if thick else rng.uniform(0.015, 0.05))
        t = max(t, 0.6)
        lo, hi = pos - t / 2, pos + t / 2
        idx = np.arange(N) + 0.5
        cover = np.clip(np.minimum(idx + 0.5, hi) - np.maximum(idx - 0.5, lo), 0, 1)
        if vertical:
            lines = np.maximum(lines, cover[None, :] * line_level)
        else:
            lines = np.maximum(lines, cover[:, None] * line_level)

    # the digit, and neighbours' digits in the same face
    alpha = np.zeros((N, N), np.float32)
    height = C * rng.uniform(0.38, 0.82)
    width_scale = rng.uniform(0.8, 1.2)
    weight = int(rng.choice([0, 0, 0, 1, -1])) if height > 20 else 0
    shear = rng.uniform(-0.2, 0.2) if rng.random() < 0.1 else 0.0
    masks = glyphs.masks[face]
    for rr in range(3):
        for cc in range(3):
            centre = rr == 1 and cc == 1
            if centre:
                d = digit
            else:
                d = int(rng.integers(1, 10)) if rng.random() < 0.4 else 0
            if d == 0:
                continue
            cx = (cc + 0.5) * C + rng.normal(0, 0.05) * C
            cy = (rr + 0.5) * C + rng.normal(0, 0.05) * C
            _place(alpha, masks[d], cx, cy, height, rng, rng.normal(0, 3), shear, width_scale, weight)

    # pencilled candidates in an empty cell: small, light, off-centre
    pencil = np.zeros((N, N), np.float32)
    if digit == 0 and rng.random() < 0.3:
        keys = list(glyphs.masks.keys())
        pf = keys[int(rng.integers(len(keys)))]
        for _ in range(int(rng.integers(1, 5))):
            ph = C * rng.uniform(0.14, 0.3)
            px = C + C * rng.choice([rng.uniform(0.15, 0.3), rng.uniform(0.7, 0.85), rng.uniform(0.15, 0.85)])
            py = C + C * rng.choice([rng.uniform(0.15, 0.3), rng.uniform(0.7, 0.85)])
            _place(pencil, glyphs.masks[pf][int(rng.integers(1, 10))], px, py, ph, rng, rng.normal(0, 8), 0.0, 1.0, 0)
        pencil *= rng.uniform(0.25, 0.7)

    line_ink = ink if rng.random() < 0.8 else np.full(3, rng.uniform(0, 120))
    for a, colour in ((lines, line_ink), (alpha, ink), (pencil, np.full(3, rng.uniform(60, 140)))):
        img = img * (1 - a[..., None]) + colour * a[..., None]

    # a shadow's edge across the cell (a fold, a hand, the camera's own
    # shadow): as often hard as soft, the shadowed side down to a third
    if not clean and rng.random() < 0.2:
        ang = rng.uniform(0, 2 * np.pi)
        yy, xx = np.mgrid[0:N, 0:N] + 0.5
        off = C * rng.uniform(-0.6, 0.6)
        dist = (xx - 1.5 * C) * np.cos(ang) + (yy - 1.5 * C) * np.sin(ang) - off
        soft = rng.uniform(0.5, 2.0) if rng.random() < 0.5 else max(0.5, C * rng.uniform(0.0, 0.15))
        dark = rng.uniform(0.3, 0.9)
        img = img * (1 - (1 - dark) * np.clip(0.5 + dist / soft, 0, 1))[..., None]

    # a reflection washing the print out towards white, from a small
    # specular spot to a broad glare over several cells; enough of the ink
    # is left to read it by
    if not clean and rng.random() < 0.15:
        yy, xx = np.mgrid[0:N, 0:N] + 0.5
        cx, cy = 1.5 * C + C * rng.normal(0, 0.4, 2)
        radius = C * np.exp(rng.uniform(np.log(0.3), np.log(3.0)))
        peak = rng.uniform(0.3, max(0.3, min(0.92, 1 - 0.15 / contrast)))
        k = peak * np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / radius ** 2)
        img = img + (255 - img) * k[..., None]

    # newsprint's grain
    if not clean and rng.random() < 0.3:
        grain = rng.normal(0, rng.uniform(0.02, 0.08), (N, N))
        img = img * (1 + grain)[..., None]

    # light falling unevenly
    if not clean and rng.random() < 0.5:
        gx, gy = rng.normal(0, 0.25, 2)
        yy, xx = np.mgrid[0:N, 0:N] / N - 0.5
        img = img * np.clip(1 + gx * xx + gy * yy, 0.4, 1.4)[..., None]

    pil = Image.fromarray(np.clip(img, 0, 255).astype(np.uint8)[..., ::-1].copy())  # BGR -> RGB
    sigma = rng.uniform(0, min(2.2, 0.04 * C + 0.3)) if rng.random() < 0.7 else 0
    if clean:
        sigma = min(sigma, 0.6)
    elif rng.random() < 0.12:  # out of focus: a blur that scales with the cell
        sigma = C * rng.uniform(0.04, 0.1)
    if sigma > 0.2:
        pil = pil.filter(ImageFilter.GaussianBlur(sigma))
    arr = np.asarray(pil, np.float32)
    if rng.random() < 0.6:
        arr = arr + rng.normal(0, rng.uniform(1, 3 if clean else 8), arr.shape)
    arr = np.clip(arr, 0, 255).astype(np.uint8)
    if not clean and rng.random() < 0.4:
        buf = io.BytesIO()
        Image.fromarray(arr).save(buf, "JPEG", quality=int(rng.integers(30, 95)))
        arr = np.asarray(Image.open(io.BytesIO(buf.getvalue())).convert("RGB"))
    bgr = arr[..., ::-1].astype(np.float32)

    # the lattice's corners: where the lines are, give or take what a lattice
    # finder gets wrong on a curved page
    corners = np.array([[C, C], [2 * C, C], [2 * C, 2 * C], [C, 2 * C]], np.float64) - 0.5
    corners += rng.normal(0, 0.03 * C, 2)
    # now and then a lattice a good deal off, its lines slanting into the cell
    wide = 0.08 if rng.random() < 0.2 else 0.035
    corners += np.clip(rng.normal(0, wide * C, (4, 2)), -0.16 * C, 0.16 * C)
    x = cellnorm.cell_input(cellnorm.luma(bgr), corners)
    return np.ascontiguousarray(np.rot90(x, turn))


def label_of(digit, turn):
    """Class index: 0 empty; 1 + 9 * turn + (digit - 1) for a digit seen at
    `turn` counter-clockwise quarter turns (turn 0: the class is the digit)."""
    return 0 if digit == 0 else 1 + 9 * turn + digit - 1


def render_batch(args):
    """Worker entry: (seed, faces, count, empty_share) -> (inputs, labels, face index)."""
    seed, faces, count, empty_share = args
    rng = np.random.default_rng(seed)
    glyphs = GlyphCache(faces)
    usable = [f for f in faces if f in glyphs.masks]
    xs = np.empty((count, cellnorm.SIZE, cellnorm.SIZE), np.float32)
    ys = np.empty(count, np.int64)
    fs = np.empty(count, np.int64)
    for i in range(count):
        fi = int(rng.integers(len(usable)))
        digit = 0 if rng.random() < empty_share else int(rng.integers(1, 10))
        turn = int(rng.integers(4))
        xs[i] = render_cell(rng, glyphs, usable[fi], digit, turn)
        ys[i] = label_of(digit, turn)
        fs[i] = faces.index(usable[fi])
    return xs, ys, fs
