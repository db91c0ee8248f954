"""The digit network, kept to operations OpenCV 4.6's dnn module reads
(Conv, Relu, MaxPool, Flatten, Gemm) and small enough to read a frame's
cells in a fraction of a millisecond on one core. It ends in the classes'
scores; the engine takes their softmax itself.

Architectures (--arch), all over the SIZE x SIZE input of cellnorm:
  pooled:  conv 3x3 -> pool 2 -> conv 3x3 -> pool 2 -> linear
  strided: conv 4x4 stride 2 -> conv 3x3 stride 2 -> linear
  patch:   conv 4x4 stride 4 (one feature vector per 4x4 block) -> linear -> linear
  blocks:  conv 4x4 stride 4 -> conv 3x3 -> linear -> linear
  overlap: conv 8x8 stride 4 (4x4 windows half over each other) -> linear -> linear
OpenCV's convolutions are slow at these sizes and its Gemm fast, so the
cheaper architectures put the work into the linear layers.
"""
import torch
from torch import nn

import cellnorm

TURNS = 4
CLASSES = 1 + 9 * TURNS  # empty, then digit 1..9 at each quarter turn


def _out(size, k, s):
    return (size - k) // s + 1


class DigitNet(nn.Module):
    def __init__(self, arch="strided", c1=8, c2=16, hidden=64):
        super().__init__()
        s = cellnorm.SIZE
        R = nn.ReLU
        if arch == "pooled":
            s2 = (((s - 2) // 2) - 2) // 2
            layers = [nn.Conv2d(1, c1, 3), R(), nn.MaxPool2d(2), nn.Conv2d(c1, c2, 3), R(), nn.MaxPool2d(2),
                      nn.Flatten(), nn.Linear(c2 * s2 * s2, CLASSES)]
        elif arch == "strided":
            s2 = _out(_out(s, 4, 2), 3, 2)
            layers = [nn.Conv2d(1, c1, 4, stride=2), R(), nn.Conv2d(c1, c2, 3, stride=2), R(), nn.Flatten()]
            layers += ([nn.Linear(c2 * s2 * s2, hidden), R(), nn.Linear(hidden, CLASSES)] if hidden
                       else [nn.Linear(c2 * s2 * s2, CLASSES)])
        elif arch == "patch":
            s1 = s // 4
            layers = [nn.Conv2d(1, c1, 4, stride=4), R(), nn.Flatten(), nn.Linear(c1 * s1 * s1, hidden), R(),
                      nn.Linear(hidden, CLASSES)]
        elif arch == "blocks":
            s2 = _out(s // 4, 3, 1)
            layers = [nn.Conv2d(1, c1, 4, stride=4), R(), nn.Conv2d(c1, c2, 3), R(), nn.Flatten(),
                      nn.Linear(c2 * s2 * s2, hidden), R(), nn.Linear(hidden, CLASSES)]
        elif arch == "overlap":
            s1 = _out(s, 8, 4)
            layers = [nn.Conv2d(1, c1, 8, stride=4), R(), nn.Flatten(), nn.Linear(c1 * s1 * s1, hidden), R(),
                      nn.Linear(hidden, CLASSES)]
        else:
            raise ValueError("unknown architecture " + arch)
        self.body = nn.Sequential(*layers)

    def forward(self, x):
        return self.body(x)

    def multiply_adds(self):
        total = [0]

        def hook(m, inp, out):
            if isinstance(m, nn.Conv2d):
                total[0] += out.numel() * m.in_channels * m.kernel_size[0] * m.kernel_size[1]
            elif isinstance(m, nn.Linear):
                total[0] += m.in_features * m.out_features

        hs = [m.register_forward_hook(hook) for m in self.body]
        with torch.no_grad():
            self.forward(torch.zeros(1, 1, cellnorm.SIZE, cellnorm.SIZE))
        for h in hs:
            h.remove()
        return total[0]


def reduce_to_turn(probs, turn):
    """(N, CLASSES) -> (N, 10): empty and digits 1..9 as seen at `turn`,
    renormalised. Mirrors vision::DigitNetwork's reduction."""
    sel = probs[:, [0] + [1 + 9 * turn + d for d in range(9)]]
    return sel / sel.sum(axis=1, keepdims=True)
