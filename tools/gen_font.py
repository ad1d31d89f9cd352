#!/usr/bin/env python3
"""Takes the Simplified Chinese face out of the system's CJK font collection for the page.

Usage: gen_font.py <collection.ttc> <out-web-dir> <source-dir>

Writes <out>/fonts/game-sans-full.otf (the whole face: browsers do not load collections),
<out>/fonts/game-sans.otf (the same face cut down to the characters of the game's own texts under
<source-dir>, which the page loads first: the whole face takes a slow phone half a second to
decode, and is fetched only for what players type) and <out>/fonts/coverage.json, the code point
ranges the cut covers, which the checks read.
"""
import glob
import json
import os
import sys

# The game's texts: the language files, the data tables, the scenes and the code's own strings.
TEXTS = ["assets/lang/**/*.json", "assets/data/**/*.json", "assets/scene/**/*.json",
         "game/**/*.cpp", "game/**/*.h", "engine/**/*.cpp", "web/*.js"]
# Beside them, what any text may hold: ASCII, Latin-1, general and CJK punctuation, full-width forms.
BLOCKS = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFFEF)]


def game_characters(source_dir):
    chars = set()
    for pattern in TEXTS:
        for path in glob.glob(os.path.join(source_dir, pattern), recursive=True):
            with open(path, encoding="utf-8", errors="ignore") as f:
                chars.update(ord(c) for c in f.read())
    for first, last in BLOCKS:
        chars.update(range(first, last + 1))
    return chars


def save(font, target):
    font.save(target + ".tmp")
    os.replace(target + ".tmp", target)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: gen_font.py <collection.ttc> <out-web-dir> <source-dir>")
    source, out, texts = sys.argv[1], os.path.join(sys.argv[2], "fonts"), sys.argv[3]
    if not os.path.exists(source):
        sys.exit("gen_font: %s is missing (scripts/deps.sh installs fonts-noto-cjk)" % source)
    from fontTools import subset
    from fontTools.ttLib import TTCollection, TTFont
    coll = TTCollection(source, lazy=True)
    face = next((f for f in coll.fonts if f["name"].getDebugName(4).endswith("CJK SC")), None)
    if face is None:
        sys.exit("gen_font: no Simplified Chinese face in " + source)
    os.makedirs(out, exist_ok=True)
    full = os.path.join(out, "game-sans-full.otf")
    save(face, full)
    cmap = face.getBestCmap()
    small = TTFont(full)
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    cutter = subset.Subsetter(options)
    wanted = game_characters(texts) & set(cmap)
    cutter.populate(unicodes=sorted(wanted))
    cutter.subset(small)
    save(small, os.path.join(out, "game-sans.otf"))

    ranges = []
    for cp in sorted(wanted):
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    with open(os.path.join(out, "coverage.json"), "w") as f:
        json.dump({"font": "game-sans.otf", "ranges": ranges}, f, separators=(",", ":"))
    print("font: %s, cut to the game's %d characters" % (face["name"].getDebugName(4), len(wanted)))


if __name__ == "__main__":
    main()
