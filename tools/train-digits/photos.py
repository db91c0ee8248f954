"""Cells of the real newspaper photos (B. Wicht and J. Hennebert, CC BY 4.0).

Each photo's cells are cut through a lattice: either one dumped by the
engine's own lattice finder (tools/train-digits/dump-cells, a directory of
per-photo lattices), or, failing that, one interpolated by a plain
homography from the grid's outer corners in outlines.csv. Cells come out in
the puzzle's reading order, upright.
"""
import csv
import os

import numpy as np
from PIL import Image, ImageOps

import cellnorm

PHOTO_DIR = "/work/shared/real-photos"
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
    """A dumped lattice: 100 lines 'x y' in picture order, first line the
    quarter turn the engine read (ignored here: the truth is the EXIF turn)."""
    with open(path) as fh:
        lines = [ln.split() for ln in fh if ln.strip()]
    pts = np.array([[float(a), float(b)] for a, b in lines[1:101]])
    return pts if pts.shape == (100, 2) else None


def page_cells(photo_dir=PHOTO_DIR, lattice_dir=None, copies=1, seed=0, log=print):
    """[(name, givens, inputs[copies, 81, SIZE, SIZE], labels[81], centre spread[81])], labels
    0 = empty. Copy 0 is cut through the lattice as it is, the others through
    corners jittered by a few percent of a cell (what a lattice gets wrong)."""
    rng = np.random.default_rng(seed)
    rows, outlines = read_manifest(photo_dir)
    out = []
    dumped = 0
    for name, givens in rows:
        bgr, turn = load_picture(os.path.join(photo_dir, name))
        grey = cellnorm.luma(bgr)
        pts = None
        if lattice_dir:
            p = os.path.join(lattice_dir, name + ".lattice")
            if os.path.exists(p):
                pts = read_lattice_file(p)
        if pts is None:
            if name not in outlines:
                log("photos: %s has neither a lattice nor an outline; left out" % name)
                continue
            pts = outline_lattice(outlines[name])
        else:
            dumped += 1
        pts = cellnorm.rotate_lattice(pts, turn)
        quads = np.array(cellnorm.lattice_quads(pts))
        side = np.sqrt(np.abs(np.cross(quads[:, 2] - quads[:, 0], quads[:, 3] - quads[:, 1])) / 2)
        spread = np.array([cellnorm.centre_spread(cellnorm.sample_cell(grey, q)) for q in quads])
        inputs = []
        for k in range(copies):
            q = quads if k == 0 else quads + rng.normal(0, 0.03, quads.shape) * side[:, None, None]
            inputs.append(np.stack([cellnorm.cell_input(grey, qq) for qq in q]))
        inputs = np.stack(inputs)
        labels = np.array([0 if ch == "." else int(ch) for ch in givens], np.int64)
        out.append((name, givens, inputs, labels, spread))
    if lattice_dir:
        log("photos: %d of %d cut through the engine's lattice" % (dumped, len(rows)))
    return out
