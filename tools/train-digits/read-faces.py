#!/usr/bin/python3
"""What an exported digit network makes of named typefaces, without training.

    /usr/bin/python3 tools/train-digits/read-faces.py [--model FILE] [--arch strided --c1 8 --c2 16 --hidden 64]
                                                      [--cells 4000] FACE...

Renders cells of every installed face whose file name contains one of the
FACE words (battered as in training, seeded), reads them with the model
(its weights put into train.py's network of the given shape) and prints each
face's accuracy and, for every digit not always read right, what it was read
as (counts of empty, 1..9). A weak face in the rendered sweep (C059) shows
here which of its glyphs the network mistakes for which.
"""
import argparse
import os
import sys

import numpy as np
import onnx
import torch
from onnx import numpy_helper

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fonts  # noqa: E402
import model  # noqa: E402
import train  # noqa: E402


def load(path, arch, c1, c2, hidden):
    """train.py's network of that shape holding the exported weights."""
    net = model.DigitNet(arch, c1, c2, hidden)
    weights = [torch.from_numpy(numpy_helper.to_array(i).copy()) for i in onnx.load(path).graph.initializer]
    names = list(net.state_dict())
    shapes = [tuple(v.shape) for v in net.state_dict().values()]
    if [tuple(w.shape) for w in weights] != shapes:
        sys.exit("%s is not a %s network of %d/%d/%d: its weights are %s" % (
            path, arch, c1, c2, hidden, [tuple(w.shape) for w in weights]))
    net.load_state_dict(dict(zip(names, weights)))
    return net


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("faces", nargs="+")
    ap.add_argument("--model", default=os.path.join(train.REPO, "data/models/digits.onnx"))
    ap.add_argument("--arch", default="strided", choices=["pooled", "strided", "patch", "blocks", "overlap"])
    ap.add_argument("--c1", type=int, default=8)
    ap.add_argument("--c2", type=int, default=16)
    ap.add_argument("--hidden", type=int, default=64)
    ap.add_argument("--cells", type=int, default=4000)
    ap.add_argument("--seed", type=int, default=77)
    ap.add_argument("--cache", default="/tmp/ninelight-read-faces")
    args = ap.parse_args()
    torch.set_num_threads(3)

    net = load(args.model, args.arch, args.c1, args.c2, args.hidden)
    faces = [f for f in fonts.all_faces() if any(s in fonts.face_name(f) for s in args.faces)]
    if not faces:
        sys.exit("no installed face's file name holds " + " or ".join(args.faces))
    x, y, f = train.rendered_set(faces, args.cells, args.seed, args.cache)
    p = train.predict(net, x)
    turn = np.where(y == 0, 0, (y - 1) // 9)
    digit = np.where(y == 0, 0, (y - 1) % 9 + 1)
    got = np.array([model.reduce_to_turn(p[i:i + 1], int(turn[i]))[0].argmax() for i in range(len(p))])
    print("%s: %d cells of %d faces, %.2f%% read right" % (args.model, len(y), len(faces), 100 * (got == digit).mean()))
    for fi in sorted(set(f.tolist())):
        of = f == fi
        print("  %-28s %.2f%%" % (fonts.face_name(faces[fi]), 100 * (got[of] == digit[of]).mean()))
        for d in range(10):
            cells = of & (digit == d)
            if cells.any() and (got[cells] != d).any():
                print("    %s read as %s" % (d or ".", np.bincount(got[cells], minlength=10).tolist()))


if __name__ == "__main__":
    main()
