#!/usr/bin/python3
"""Trains the robust engine's digit network and exports it to ONNX.

    /usr/bin/python3 tools/train-digits/train.py            (what `make model` runs)

Seeded throughout: the same font packages and photos give the same model.
Whole typefaces (fonts.HELD_OUT_FAMILIES) and whole pages (photos of one
page share their givens) are kept out of training; their accuracy is
printed at the end. Rendered cells are cached in --cache between runs.
"""
import argparse
import hashlib
import multiprocessing
import os
import sys
import time

import numpy as np
import torch
from torch import nn

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cellnorm  # noqa: E402
import fixtures  # noqa: E402
import fonts  # noqa: E402
import model  # noqa: E402
import photos  # noqa: E402
import render  # noqa: E402

REPO = os.path.dirname(os.path.dirname(HERE))


def log(*a):
    print(*a, flush=True)


def rendered_set(faces, count, seed, cache_dir, empty_share=0.3, chunk=2000):
    key = hashlib.sha1()
    for name in ("render.py", "cellnorm.py"):
        key.update(open(os.path.join(HERE, name), "rb").read())
    key.update(repr((faces, count, seed, empty_share, chunk)).encode())
    path = os.path.join(cache_dir, "rendered-%s.npz" % key.hexdigest()[:16])
    if os.path.exists(path):
        z = np.load(path)
        return z["x"], z["y"], z["f"]
    t = time.time()
    jobs = [(seed * 100003 + i, faces, min(chunk, count - i * chunk), empty_share)
            for i in range((count + chunk - 1) // chunk)]
    with multiprocessing.Pool(4) as pool:
        parts = pool.map(render.render_batch, jobs)
    x = np.concatenate([p[0] for p in parts])
    y = np.concatenate([p[1] for p in parts])
    f = np.concatenate([p[2] for p in parts])
    os.makedirs(cache_dir, exist_ok=True)
    np.savez(path, x=x, y=y, f=f)
    log("rendered %d cells in %.0f s" % (count, time.time() - t))
    return x, y, f


def all_turns(x, y):
    """Each upright cell at the four quarter turns, labelled accordingly."""
    xs, ys = [], []
    for t in range(4):
        xs.append(np.rot90(x, t, axes=(1, 2)))
        ys.append(np.where(y == 0, 0, 1 + 9 * t + y - 1))
    return np.ascontiguousarray(np.concatenate(xs)), np.concatenate(ys)


def more_turns(x, y, turns):
    """Rendered cells (each drawn at its own turn) at `turns` turns: their
    own and the next ones. A glyph is drawn once and learnt at every turn,
    so rare shapes (a 3 whose terminals nearly close it into an 8) are seen
    upright as often as at the other turns."""
    xs, ys = [x], [y]
    for k in range(1, turns):
        xs.append(np.rot90(x, k, axes=(1, 2)))
        ys.append(np.where(y == 0, 0, 1 + 9 * (((y - 1) // 9 + k) % 4) + (y - 1) % 9))
    return np.ascontiguousarray(np.concatenate(xs)), np.concatenate(ys)


def split_pages(pages, share, seed):
    """Whole pages, drawn at random until they hold `share` of the photos."""
    keys = sorted({p[1] for p in pages})
    photos_of = {k: sum(1 for p in pages if p[1] == k) for k in keys}
    rng = np.random.default_rng(seed)
    held, count = set(), 0
    for k in rng.permutation(keys):
        if count >= share * len(pages):
            break
        held.add(k)
        count += photos_of[k]
    return held


def predict(net, x, batch=4096):
    net.eval()
    out = []
    with torch.no_grad():
        for i in range(0, len(x), batch):
            out.append(torch.softmax(net(torch.from_numpy(x[i:i + batch]).unsqueeze(1)), 1).numpy())
    return np.concatenate(out) if out else np.zeros((0, model.CLASSES), np.float32)


def digit_at_turn(probs, turn=0):
    return model.reduce_to_turn(probs, turn).argmax(1)


def train(net, x, y, epochs, seed, lr=3e-3, batch=256):
    gen = torch.Generator().manual_seed(seed)
    xt = torch.from_numpy(x).unsqueeze(1)
    yt = torch.from_numpy(y)
    opt = torch.optim.Adam(net.parameters(), lr=lr)
    steps = epochs * ((len(x) + batch - 1) // batch)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=lr, total_steps=steps)
    loss_fn = nn.CrossEntropyLoss()
    for ep in range(epochs):
        net.train()
        perm = torch.randperm(len(x), generator=gen)
        total, t = 0.0, time.time()
        for i in range(0, len(x), batch):
            idx = perm[i:i + batch]
            opt.zero_grad()
            loss = loss_fn(net(xt[idx]), yt[idx])
            loss.backward()
            opt.step()
            sched.step()
            total += loss.item() * len(idx)
        log("epoch %2d  loss %.4f  (%.0f s)" % (ep + 1, total / len(x), time.time() - t))


def report_pages(net, pages, title):
    """Per-cell and per-page accuracy of upright photo cells; the page's turn
    read as the one whose digits carry the most probability."""
    if not pages:
        return 1.0
    cells = wrong = 0
    turn_wrong = 0
    lines = []
    for name, givens, inputs, labels, _spread in pages:
        p = predict(net, inputs[0])
        got = digit_at_turn(p, 0)
        bad = int((got != labels).sum())
        cells += len(labels)
        wrong += bad
        mass = [np.log(np.maximum(p[:, [1 + 9 * t + d for d in range(9)]].sum(1), 1e-6))[labels > 0].sum()
                for t in range(4)]
        if int(np.argmax(mass)) != 0:
            turn_wrong += 1
        if bad:
            q = model.reduce_to_turn(p, 0)
            detail = ", ".join("r%dc%d %s->%s (%.2f)" % (i // 9 + 1, i % 9 + 1, labels[i] or ".", got[i] or ".",
                                                         q[i, got[i]]) for i in np.nonzero(got != labels)[0])
            lines.append("  %-14s %d wrong: %s" % (name, bad, detail))
    acc = 1 - wrong / cells
    log("%s: %d photos, %d cells, per-cell accuracy %.4f%% (%d wrong), pages without a misread %d/%d, "
        "turn misjudged on %d" % (title, len(pages), cells, 100 * acc, wrong,
                                  len(pages) - len(lines), len(pages), turn_wrong))
    for ln in lines:
        log(ln)
    # the same for the photos the engine itself finds the grid in
    engine = [p for p in pages if p[0] in photos.ENGINE_CUT]
    if engine and len(engine) < len(pages):
        bad = sum(int((digit_at_turn(predict(net, p[2][0]), 0) != p[3]).sum()) for p in engine)
        log("  of which cut through the engine's lattice: %d photos, %d cells, per-cell accuracy %.4f%% (%d wrong)" % (
            len(engine), 81 * len(engine), 100 * (1 - bad / (81 * len(engine))), bad))
    return acc


def report_faces(net, x, y, f, faces, title):
    p = predict(net, x)
    turn = np.where(y == 0, 0, (y - 1) // 9)
    digit = np.where(y == 0, 0, (y - 1) % 9 + 1)
    got = np.array([model.reduce_to_turn(p[i:i + 1], int(turn[i]))[0].argmax() for i in range(len(p))])
    ok = got == digit
    log("%s: %d cells, accuracy %.3f%% (digits at the true turn), all 37 classes %.3f%%" % (
        title, len(y), 100 * ok.mean(), 100 * (p.argmax(1) == y).mean()))
    for fi in sorted(set(f.tolist())):
        m = f == fi
        log("  %-34s %.2f%%  (%d cells)" % (fonts.face_name(faces[fi]), 100 * ok[m].mean(), m.sum()))
    return ok.mean()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(REPO, "data/models/digits.onnx"))
    ap.add_argument("--fixtures", default=os.path.join(REPO, "tests/vision/fixtures"))
    ap.add_argument("--photos", default=photos.PHOTO_DIR)
    ap.add_argument("--lattices", default="", help="directory of lattices dumped by the engine")
    ap.add_argument("--cache", default="/tmp/ninelight-train-digits")
    ap.add_argument("--rendered", type=int, default=120000)
    ap.add_argument("--rendered-turns", type=int, default=4, choices=[1, 2, 3, 4],
                    help="quarter turns each rendered cell is shown at")
    ap.add_argument("--held-out-rendered", type=int, default=8000)
    ap.add_argument("--held-out-pages", type=float, default=0.2)
    ap.add_argument("--photo-weight", type=int, default=12, help="cuts of each training photo cell")
    ap.add_argument("--epochs", type=int, default=20)
    ap.add_argument("--arch", default="strided", choices=["pooled", "strided", "patch", "blocks", "overlap"])
    ap.add_argument("--c1", type=int, default=8)
    ap.add_argument("--c2", type=int, default=16)
    ap.add_argument("--hidden", type=int, default=64)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()

    torch.set_num_threads(min(4, args.threads))
    torch.set_flush_denormal(True)  # early epochs crawl on denormal gradients otherwise
    torch.manual_seed(args.seed)
    np.random.seed(args.seed)

    faces = fonts.all_faces()
    train_faces = [f for f in faces if not fonts.is_held_out(f)]
    held_faces = [f for f in faces if fonts.is_held_out(f)]
    log("faces: %d for training, %d held out" % (len(train_faces), len(held_faces)))

    x_r, y_r, f_r = rendered_set(train_faces, args.rendered, args.seed, args.cache)
    x_h, y_h, f_h = rendered_set(held_faces, args.held_out_rendered, args.seed + 1000, args.cache)

    t = time.time()
    pages = photos.page_cells(args.photos, args.lattices or None, copies=args.photo_weight, seed=args.seed)
    held = split_pages(pages, args.held_out_pages, args.seed)
    train_pages = [p for p in pages if p[1] not in held]
    test_pages = [p for p in pages if p[1] in held]
    log("photos: %d pages (%d photos) for training, %d pages (%d photos) held out; cut in %.0f s" % (
        len({p[1] for p in train_pages}), len(train_pages), len(held), len(test_pages), time.time() - t))

    skipped = sum(int(((p[4] < 4.0) & (p[3] > 0)).sum()) for p in pages)
    blank = sum(int(((p[4] < 4.0) & (p[3] == 0)).sum()) for p in pages)
    log("ink test on the photos: %d empty cells skip the network, %d digit cells would be missed" % (blank, skipped))
    x_p = np.concatenate([p[2].reshape(-1, cellnorm.SIZE, cellnorm.SIZE) for p in train_pages])
    y_p = np.concatenate([np.tile(p[3], args.photo_weight) for p in train_pages])
    x_p, y_p = all_turns(x_p, y_p)
    x_t, y_t = more_turns(x_r, y_r, args.rendered_turns)
    x = np.concatenate([x_t, x_p])
    y = np.concatenate([y_t, y_p])
    log("training on %d cells (%d rendered, %d from photos)" % (len(y), len(y_t), len(y_p)))

    net = model.DigitNet(args.arch, args.c1, args.c2, args.hidden)
    log("network: %d parameters, %d multiply-adds per cell" % (
        sum(p.numel() for p in net.parameters()), net.multiply_adds()))
    train(net, x, y, args.epochs, args.seed)

    report_faces(net, x_h, y_h, f_h, held_faces, "held-out faces")
    report_pages(net, test_pages, "held-out pages")
    report_pages(net, train_pages, "training pages")

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    # the scores, not their softmax: the engine takes that itself, faster
    export = net.eval()
    torch.onnx.export(export, torch.zeros(1, 1, cellnorm.SIZE, cellnorm.SIZE), args.out,
                      input_names=["cells"], output_names=["scores"], opset_version=11,
                      dynamic_axes={"cells": {0: "n"}, "scores": {0: "n"}})
    log("wrote %s (%d bytes)" % (args.out, os.path.getsize(args.out)))
    fixtures.write(args.fixtures, export, test_pages, args.photos)


if __name__ == "__main__":
    main()
