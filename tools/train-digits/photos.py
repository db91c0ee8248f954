"""Cells of the real newspaper photos (B. Wicht and J. Hennebert, CC BY 4.0).

Each photo's cells are cut through a lattice: either the one the engine's
own lattice finder found (ninelight-dump-cells, a folder of per-photo
lattices and cells; taken only where its outer corners agree with the
outline), or, failing that, one interpolated by a plain homography from the
grid's outer corners in outlines.csv. Cells come out in the puzzle's reading
order, upright.
"""
import csv
import os

import numpy as np
from PIL import Image, ImageOps

import cellnorm

PHOTO_DIR = "/work/shared/real-photos"
# the photos page_cells cut through the engine's own lattice (the others
# through their outline, where the engine finds no grid)
ENGINE_CUT = set()
# EXIF orientation -> counter-clockwise quarter turns of the page in the
# picture as the engine sees it (the image loader applies the tag)
_TURN_OF_ORIENTATION = {1: 0, 3: 2, 6: 3, 8: 1}


def load_picture(path):
    """The picture as the engine sees it: EXIF orientation applied, BGR
    rows top-down (float32), and the page's quarter turn."""
    im = Image.open(path)
    orientation = im.getexif().get(274, 1)
    im = ImageOps.exif_transpose(im).convert("RGB")
    rgb = np.asarray(im, dtype=np.float32)
    return rgb[..., ::-1], _TURN_OF_ORIENTATION.get(orientation, 0)


def outline_lattice(corners):
    """100 crossings interpolated by the homography of the outer corners
    (top-left, top-right, bottom-right, bottom-left of the picture)."""
    a, b, c, d, e, f, g, h = cellnorm.square_to_quad(corners)
    pts = []
    for r in range(10):
        for col in range(10):
            u, v = col / 9.0, r / 9.0
            w = g * u + h * v + 1.0
            pts.append(((a * u + b * v + c) / w, (d * u + e * v + f) / w))
    return np.array(pts)


def _agrees(pts, outline, tolerance=0.08):
    """The lattice's outer corners are the outline's (in any turn), within
    `tolerance` of the grid's side: the same grid, whatever either got
    slightly wrong."""
    corners = np.asarray(pts).reshape(10, 10, 2)[[0, 0, 9, 9], [0, 9, 9, 0]]
    outline = np.asarray(outline)
    side = np.sqrt(abs(np.cross(outline[2] - outline[0], outline[3] - outline[1])) / 2)
    return min(np.linalg.norm(np.roll(corners, k, axis=0) - outline, axis=1).max() for k in range(4)) < tolerance * side


def read_manifest(photo_dir=PHOTO_DIR):
    rows = []
    with open(os.path.join(photo_dir, "manifest.tsv")) as fh:
        next(fh)
        for line in fh:
            name, givens, _solution = line.rstrip("\n").split("\t")
            rows.append((name, givens))
    outlines = {}
    with open(os.path.join(photo_dir, "outlines.csv")) as fh:
        for r in csv.DictReader(fh):
            outlines[r["file"]] = [(float(r["p%d_x" % i]), float(r["p%d_y" % i])) for i in range(1, 5)]
    return rows, outlines


def read_lattice_file(path):
    """A dumped lattice: a line 'lattice', then 100 lines 'x y' in the
    picture's order."""
    with open(path) as fh:
        lines = [ln.split() for ln in fh if ln.strip()]
    pts = np.array([[float(a), float(b)] for a, b in lines[1:101]])
    return pts if pts.shape == (100, 2) else None


def puzzle_order(cells, turn):
    """Cells cut through a lattice in the picture's order -> the puzzle's
    order at `turn`, each upright (vision::DigitNetwork::LatticeCellAtTurn)."""
    out = np.empty_like(cells)
    for i in range(81):
        r, c = divmod(i, 9)
        for _ in range(turn % 4):
            r, c = 8 - c, r
        out[i] = np.rot90(cells[9 * r + c], -turn)
    return out


def _worse(patch, rng):
    """A cut cell photographed a little worse: lower contrast, softer, noisier."""
    if patch is None:
        return None
    p = patch.astype(np.float64)
    m = p.mean()
    p = m + (p - m) * rng.uniform(0.5, 1.1)
    sigma = rng.uniform(0, 1.0)
    if sigma > 0.3:
        r = np.arange(-2, 3)
        k = np.exp(-r * r / (2 * sigma * sigma))
        k /= k.sum()
        pad = np.pad(p, 2, mode="edge")
        p = sum(k[i] * pad[i:i + p.shape[0], 2:-2] for i in range(5))
        pad = np.pad(p, ((0, 0), (2, 2)), mode="edge")
        p = sum(k[i] * pad[:, i:i + p.shape[1]] for i in range(5))
    p = p + rng.normal(0, rng.uniform(0, 5), p.shape)
    return np.clip(p, 0, 255).astype(np.float32)


def page_cells(photo_dir=PHOTO_DIR, lattice_dir=None, copies=1, seed=0, log=print):
    """[(name, givens, inputs[copies, 81, SIZE, SIZE], labels[81], centre spread[81])], labels
    0 = empty. Copy 0 is cut through the lattice as it is, the others through
    corners jittered by a few percent of a cell (what a lattice gets wrong)."""
    rng = np.random.default_rng(seed)
    worst = [0.0]
    rows, outlines = read_manifest(photo_dir)
    out = []
    dumped = 0
    for name, givens in rows:
        bgr, turn = load_picture(os.path.join(photo_dir, name))
        grey = cellnorm.luma(bgr)
        pts = None
        engine_cells = None
        if lattice_dir:
            p = os.path.join(lattice_dir, name + ".lattice")
            if os.path.exists(p):
                pts = read_lattice_file(p)
            if pts is not None and name in outlines and not _agrees(pts, outlines[name]):
                log("photos: %s: the engine's lattice is not the outlined grid; outline used" % name)
                pts = None
            engine_cells = None
            if pts is not None:
                # the engine's own cut (its image decoder's pixels, its sampler)
                c = os.path.join(lattice_dir, name + ".cells")
                if os.path.exists(c):
                    theirs = np.fromfile(c, np.float32).reshape(81, cellnorm.SIZE, cellnorm.SIZE)
                    ours = np.stack([cellnorm.cell_input(grey, q) for q in cellnorm.lattice_quads(pts)])
                    worst[0] = max(worst[0], float(np.abs(theirs - ours).max()))
                    engine_cells = puzzle_order(theirs, turn)
        if pts is None:
            if name not in outlines:
                log("photos: %s has neither a lattice nor an outline; left out" % name)
                continue
            pts = outline_lattice(outlines[name])
        else:
            dumped += 1
            ENGINE_CUT.add(name)
        pts = cellnorm.rotate_lattice(pts, turn)
        quads = np.array(cellnorm.lattice_quads(pts))
        side = np.sqrt(np.abs(np.cross(quads[:, 2] - quads[:, 0], quads[:, 3] - quads[:, 1])) / 2)
        spread = np.array([cellnorm.centre_spread(cellnorm.sample_cell(grey, q)) for q in quads])
        inputs = []
        for k in range(copies):
            if k == 0:
                if lattice_dir and engine_cells is not None:
                    inputs.append(engine_cells)
                else:
                    inputs.append(np.stack([cellnorm.cell_input(grey, q) for q in quads]))
                continue
            q = quads + rng.normal(0, 0.03, quads.shape) * side[:, None, None]
            inputs.append(np.stack([cellnorm.normalise(_worse(cellnorm.sample_cell(grey, qq), rng)) for qq in q]))
        inputs = np.stack(inputs)
        labels = np.array([0 if ch == "." else int(ch) for ch in givens], np.int64)
        out.append((name, givens, inputs, labels, spread))
    if lattice_dir:
        log("photos: %d of %d cut through the engine's lattice; its cells and cellnorm's differ by at most %.2g "
            "(the two JPEG decoders)" % (dumped, len(rows), worst[0]))
    return out
