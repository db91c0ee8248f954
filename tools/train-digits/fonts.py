"""The typefaces digits are rendered from: Debian font packages (see the
Makefile's model-deps), found by file name so that a rerun on the same
packages renders the same faces in the same order."""
import glob
import os

# (directory glob, file-name globs); only faces with Latin digits
_SOURCES = [
    ("/usr/share/fonts/opentype/urw-base35", ["*.otf"]),
    ("/usr/share/fonts/truetype/dejavu", ["DejaVuSans*.ttf", "DejaVuSerif*.ttf"]),
    ("/usr/share/fonts/truetype/liberation2", ["*.ttf"]),
    ("/usr/share/fonts/truetype/noto", ["NotoSans-*.ttf", "NotoSerif-*.ttf", "NotoSerifDisplay-*.ttf"]),
    ("/usr/share/fonts/truetype/freefont", ["*.ttf"]),
    ("/usr/share/fonts/opentype/cantarell", ["*.otf"]),
    ("/usr/share/fonts/truetype/crosextra", ["*.ttf"]),
    ("/usr/share/fonts/opentype/ebgaramond", ["EBGaramond12-*.otf"]),
    ("/usr/share/fonts/truetype/hack", ["*.ttf"]),
    ("/usr/share/fonts/truetype/inconsolata", ["*.otf"]),
    ("/usr/share/fonts/truetype/open-sans", ["*.ttf"]),
    ("/usr/share/fonts/truetype/lato", ["*.ttf"]),
    ("/usr/share/fonts/truetype/roboto/unhinted", ["RobotoCondensed-*.ttf", "RobotoTTF/Roboto-*.ttf"]),
    ("/usr/share/fonts/truetype/adf", ["GilliusADF-*.otf", "BaskervaldADFStd*.otf"]),
    ("/usr/share/texmf/fonts/opentype/public/tex-gyre", ["texgyre*.otf"]),
]
# symbols, dingbats and calligraphy: not how a newspaper prints digits
_EXCLUDE = ("StandardSymbols", "D050000L", "Z003", "texgyrechorus", "MathTeXGyre")
# whole families kept out of training to measure faces the network never saw
HELD_OUT_FAMILIES = ("URWBookman-", "NotoSerifDisplay-", "Hack-", "Carlito-", "OpenSans-Cond", "Lato-")


def all_faces():
    faces = []
    for directory, patterns in _SOURCES:
        for pat in patterns:
            for path in sorted(glob.glob(os.path.join(directory, pat))):
                name = os.path.basename(path)
                if any(x in name for x in _EXCLUDE):
                    continue
                faces.append(path)
    return faces


def face_name(path):
    return os.path.splitext(os.path.basename(path))[0]


def is_held_out(path):
    return face_name(path).startswith(HELD_OUT_FAMILIES)
