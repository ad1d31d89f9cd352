#!/usr/bin/env python3
"""Takes the Simplified Chinese face out of the system's CJK font collection for the page.

Usage: gen_font.py <collection.ttc> <out-web-dir>

Writes <out>/fonts/game-sans.otf (browsers do not load collections) and
<out>/fonts/coverage.json, the code point ranges the face covers, which the checks read.
"""
import json
import os
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_font.py <collection.ttc> <out-web-dir>")
    source, out = sys.argv[1], os.path.join(sys.argv[2], "fonts")
    if not os.path.exists(source):
        sys.exit("gen_font: %s is missing (scripts/deps.sh installs fonts-noto-cjk)" % source)
    from fontTools.ttLib import TTCollection
    coll = TTCollection(source, lazy=True)
    face = next((f for f in coll.fonts if f["name"].getDebugName(4).endswith("CJK SC")), None)
    if face is None:
        sys.exit("gen_font: no Simplified Chinese face in " + source)
    os.makedirs(out, exist_ok=True)
    target = os.path.join(out, "game-sans.otf")
    face.save(target + ".tmp")
    os.replace(target + ".tmp", target)
    ranges = []
    for cp in sorted(face.getBestCmap()):
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    with open(os.path.join(out, "coverage.json"), "w") as f:
        json.dump({"font": "game-sans.otf", "ranges": ranges}, f, separators=(",", ":"))
    print("font: %s (%d code point ranges)" % (face["name"].getDebugName(4), len(ranges)))


if __name__ == "__main__":
    main()
