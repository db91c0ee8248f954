"""Small fixtures the engine's tests check the C++ side against (written by
each training run, committed in tests/vision/fixtures/):

- cellnorm.txt: a small frame, cell quadrilaterals (inside, perspective,
  partly outside, broken) and the network inputs cellnorm computes for them;
- real-cells.txt + real-*.pgm: a few cells cut from held-out photos (B. Wicht
  and J. Hennebert, CC BY 4.0), each a grey crop, its four corners, its label
  and the probabilities the exported network gives for it;
- rendered.pgm + rendered.txt: a row of digits in held-out faces drawn on a
  grid, and its cells' corners and labels.
"""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import cellnorm
import fonts
import model

SEED = 7


def _fmt(v):
    return "nan" if np.isnan(v) else repr(float(v))


def _write_cellnorm(out_dir):
    rng = np.random.default_rng(SEED)
    W, H = 37, 29
    yy, xx = np.mgrid[0:H, 0:W]
    base = 120 + 3 * xx - 2 * yy
    bgr = np.clip(base[..., None] + rng.integers(-60, 60, (H, W, 3)), 0, 255).astype(np.uint8)
    quads = [
        [(5.5, 4.0), (20.25, 5.0), (19.0, 18.5), (6.0, 17.0)],
        [(10.0, 3.0), (33.0, 8.0), (30.0, 26.0), (12.0, 21.0)],
        [(-6.0, -4.0), (12.0, -3.0), (11.0, 10.0), (-5.0, 12.0)],
        [(28.0, 20.0), (45.0, 21.0), (44.0, 36.0), (27.0, 35.0)],
        [(5.0, 5.0), (15.0, 5.0), (5.0, 15.0), (15.0, 15.0)],  # crossed: broken
        [(5.0, 5.0), (float("nan"), 5.0), (15.0, 15.0), (5.0, 15.0)],
        [(3.0, 3.0), (3.0, 3.0), (3.0, 3.0), (3.0, 3.0)],
    ]
    grey = cellnorm.luma(bgr.astype(np.float32))
    with open(os.path.join(out_dir, "cellnorm.txt"), "w") as fh:
        fh.write("# written by tools/train-digits/fixtures.py: frame W H, rows top-down as B G R,\n")
        fh.write("# then per quad its 4 corners and the %d x %d network input\n" % (cellnorm.SIZE, cellnorm.SIZE))
        fh.write("%d %d\n" % (W, H))
        for row in bgr:
            fh.write(" ".join(str(int(v)) for v in row.reshape(-1)) + "\n")
        fh.write("%d\n" % len(quads))
        for q in quads:
            fh.write(" ".join(_fmt(v) for p in q for v in p) + "\n")
            x = cellnorm.cell_input(grey, q)
            fh.write(" ".join("%.6f" % v for v in x.reshape(-1)) + "\n")


def _write_pgm(path, grey):
    grey = np.clip(np.round(grey), 0, 255).astype(np.uint8)
    with open(path, "wb") as fh:
        fh.write(b"P5\n%d %d\n255\n" % (grey.shape[1], grey.shape[0]))
        fh.write(grey.tobytes())


def _write_real(out_dir, net, pages):
    """Cells of a few held-out 640x480 photos: every digit 1..9 and some empties."""
    import torch

    for old in os.listdir(out_dir):
        if old.startswith("real-") and old.endswith(".pgm"):
            os.remove(os.path.join(out_dir, old))
    picked = []
    want = {d: (2 if d == 0 else 1) for d in range(10)}
    for name, givens, _inputs, labels, _spread in pages:
        bgr, turn = _picture(name)
        if bgr.shape[:2] != (480, 640) or turn != 0:
            continue
        _, outlines = _manifest()
        if name not in outlines:
            continue
        import photos
        pts = photos.outline_lattice(outlines[name])
        quads = cellnorm.lattice_quads(pts)
        taken = 0
        for i in range(81):
            d = int(labels[i])
            if want[d] == 0 or taken == 4:
                continue
            taken += 1
            want[d] -= 1
            picked.append((name, i, d, np.array(quads[i]), bgr))
        if not any(want.values()):
            break
    with open(os.path.join(out_dir, "real-cells.txt"), "w") as fh:
        fh.write("# written by tools/train-digits/fixtures.py: cells of photos by B. Wicht and\n")
        fh.write("# J. Hennebert (CC BY 4.0); file label(0 = empty) corners(x y x4, crop pixels) probabilities\n")
        for name, i, d, q, bgr in picked:
            grey = cellnorm.luma(bgr)
            side = np.sqrt(abs(np.cross(q[2] - q[0], q[3] - q[1])) / 2)
            x0 = int(max(0, np.floor(q[:, 0].min() - 0.3 * side)))
            y0 = int(max(0, np.floor(q[:, 1].min() - 0.3 * side)))
            x1 = int(min(grey.shape[1], np.ceil(q[:, 0].max() + 0.3 * side)))
            y1 = int(min(grey.shape[0], np.ceil(q[:, 1].max() + 0.3 * side)))
            crop = np.clip(np.round(grey[y0:y1, x0:x1]), 0, 255)
            fname = "real-%s-r%dc%d.pgm" % (os.path.splitext(name)[0], i // 9 + 1, i % 9 + 1)
            qc = q - np.array([x0, y0])
            inp = cellnorm.cell_input(crop.astype(np.float32), qc)
            with torch.no_grad():
                p = torch.softmax(net(torch.from_numpy(inp[None, None])), 1).numpy()[0]
            if int(np.argmax(model.reduce_to_turn(p[None], 0)[0])) != d:
                # a regression check of what the network reads: a misread cell is in the report, not here
                print("fixtures: %s misread, left out" % fname)
                continue
            _write_pgm(os.path.join(out_dir, fname), crop)
            fh.write("%s %d %s %s\n" % (fname, d, " ".join("%.4f" % v for v in qc.reshape(-1)),
                                        " ".join("%.6f" % v for v in p)))


def _write_rendered(out_dir):
    """Digits 1..9 and an empty cell in two held-out faces, on a printed grid."""
    faces = [f for f in fonts.all_faces() if fonts.is_held_out(f)]
    chosen = [f for f in faces if "URWBookman-Light" in f][:1] + [f for f in faces if "Lato-Bold." in f][:1]
    chosen = chosen or faces[:2]
    C, M = 30, 6
    W, H = 10 * C + 2 * M, len(chosen) * C + 2 * M
    im = Image.new("L", (W, H), 235)
    d = ImageDraw.Draw(im)
    rows = []
    for r, face in enumerate(chosen):
        font = ImageFont.truetype(face, int(C * 0.75))
        for c in range(10):
            digit = (c + 1) % 10  # 1..9, then an empty cell
            x, y = M + c * C, M + r * C
            if digit:
                d.text((x + C / 2, y + C / 2), str(digit), fill=20, font=font, anchor="mm")
            rows.append((digit, fonts.face_name(face), [(x, y), (x + C, y), (x + C, y + C), (x, y + C)]))
    for k in range(11):
        d.line([(M + k * C, M), (M + k * C, M + len(chosen) * C)], fill=30, width=1)
    for k in range(len(chosen) + 1):
        d.line([(M, M + k * C), (M + 10 * C, M + k * C)], fill=30, width=1)
    _write_pgm(os.path.join(out_dir, "rendered.pgm"), np.asarray(im, np.float32))
    with open(os.path.join(out_dir, "rendered.txt"), "w") as fh:
        fh.write("# written by tools/train-digits/fixtures.py: label(0 = empty) face corners(x y x4)\n")
        for digit, face, q in rows:
            fh.write("%d %s %s\n" % (digit, face, " ".join("%.1f" % v for p in q for v in p)))


_cache = {}


def _manifest():
    import photos
    if "m" not in _cache:
        _cache["m"] = photos.read_manifest(_cache["dir"])
    return _cache["m"]


def _picture(name):
    import photos
    return photos.load_picture(os.path.join(_cache["dir"], name))


def write(out_dir, net, held_out_pages, photo_dir):
    _cache["dir"] = photo_dir
    os.makedirs(out_dir, exist_ok=True)
    _write_cellnorm(out_dir)
    _write_real(out_dir, net, held_out_pages)
    _write_rendered(out_dir)
    print("wrote fixtures to %s" % out_dir)
