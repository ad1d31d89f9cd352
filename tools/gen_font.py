#!/usr/bin/env python3
"""Makes the page's fonts out of the system's CJK font collection.

Usage: gen_font.py <collection.ttc> <out-web-dir> <text-file-or-dir>...

Writes into <out>/fonts:
- game-sans.otf: the whole Simplified Chinese face (browsers do not load collections), the
  fallback for what the game's own texts do not hold (player names);
- game-text.woff2: the same face cut down to the characters of the given texts (every file
  under the given folders) plus Latin and the Chinese and full-width marks: small enough that
  the first page load does not stall on it;
- game-text.json: the code points of that cut and all the others, as two CSS unicode-ranges,
  so that the page loads the whole face only when a text needs a glyph outside the cut;
- coverage.json: the code point ranges the whole face covers, which the checks read.
"""
import json
import os
import sys

# Always in the cut: printable ASCII, Latin-1, general punctuation, the CJK marks and the
# full-width forms, whatever the texts hold today.
BASE_RANGES = [(0x20, 0x7E), (0xA0, 0xFF), (0x2000, 0x206F), (0x3000, 0x303F), (0xFF00, 0xFFEF)]
TEXT_SUFFIXES = (".json", ".txt", ".cpp", ".h", ".js", ".html")


def text_characters(sources):
    chars = set()

    def add_file(path):
        with open(path, encoding="utf-8", errors="ignore") as f:
            raw = f.read()
        chars.update(raw)
        if path.endswith(".json"):
            try:  # escaped characters count too
                chars.update(json.dumps(json.loads(raw), ensure_ascii=False))
            except ValueError:
                pass

    for src in sources:
        if os.path.isdir(src):
            for root, _, files in os.walk(src):
                for name in sorted(files):
                    if name.endswith(TEXT_SUFFIXES):
                        add_file(os.path.join(root, name))
        elif os.path.isfile(src):
            add_file(src)
    return {ord(c) for c in chars if ord(c) >= 0x20}


def ranges_of(codepoints):
    ranges = []
    for cp in sorted(codepoints):
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    return ranges


def write_if_changed(path, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    if os.path.exists(path):
        with open(path, "rb" if mode == "wb" else "r") as f:
            if f.read() == data:
                return
    with open(path + ".tmp", mode) as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) < 4:
        sys.exit("usage: gen_font.py <collection.ttc> <out-web-dir> <text-file-or-dir>...")
    source, out, sources = sys.argv[1], os.path.join(sys.argv[2], "fonts"), sys.argv[3:]
    if not os.path.exists(source):
        sys.exit("gen_font: %s is missing (scripts/deps.sh installs fonts-noto-cjk)" % source)
    from fontTools.ttLib import TTCollection
    from fontTools import subset
    coll = TTCollection(source, lazy=True)
    index = next((i for i, f in enumerate(coll.fonts) if f["name"].getDebugName(4).endswith("CJK SC")), None)
    if index is None:
        sys.exit("gen_font: no Simplified Chinese face in " + source)
    face = coll.fonts[index]
    os.makedirs(out, exist_ok=True)
    full = os.path.join(out, "game-sans.otf")
    face.save(full + ".tmp")
    os.replace(full + ".tmp", full)
    cmap = set(face.getBestCmap())
    with open(os.path.join(out, "coverage.json"), "w") as f:
        json.dump({"font": "game-sans.otf", "ranges": ranges_of(cmap)}, f, separators=(",", ":"))

    wanted = text_characters(sources)
    for lo, hi in BASE_RANGES:
        wanted.update(range(lo, hi + 1))
    wanted &= cmap
    options = subset.Options()
    options.flavor = "woff2"
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.notdef_outline = True
    options.font_number = index
    cut = subset.load_font(source, options)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=wanted)
    sub.subset(cut)
    target = os.path.join(out, "game-text.woff2")
    subset.save_font(cut, target + ".tmp", options)
    with open(target + ".tmp", "rb") as f:
        data = f.read()
    os.remove(target + ".tmp")
    write_if_changed(target, data)
    # Control characters draw nothing: they count as the cut's, so that no line break fetches
    # the whole face.
    text = ranges_of(wanted | set(range(0x20)))
    rest, at = [], 0
    for lo, hi in text:
        if lo > at:
            rest.append([at, lo - 1])
        at = hi + 1
    rest.append([at, 0x10FFFF])
    css = lambda rs: ",".join("U+%X" % lo if lo == hi else "U+%X-%X" % (lo, hi) for lo, hi in rs)
    write_if_changed(os.path.join(out, "game-text.json"), json.dumps({"text": css(text), "rest": css(rest)}))
    print("font: %s, %d characters in the text cut (%d KB)" % (face["name"].getDebugName(4), len(wanted),
                                                              len(data) // 1024))


if __name__ == "__main__":
    main()
