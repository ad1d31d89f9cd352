#!/usr/bin/env python3
"""Draws every picture the game can ask for, as SVG, from the data tables, the scene and the code.

Usage: gen_art.py <repo> <out-web-dir>

Writes <out>/sprites/Sprites/<folder>/<name>.svg for each sprite path found, the same picture as a
PNG beside it (which the page takes first), and the page's backdrops under <out>/art/. A browser
reads an SVG picture as a document of its own and draws it on the page's main thread, some 10 ms
a picture on a slow phone: a screen of a dozen pictures would hold the page for a long frame. A
PNG is decoded and drawn off the main thread. The backdrops stay SVG: a few, drawn at any size. The list of paths is derived, never typed: item and hero rows of
assets/data, the book table in game/data, every "sprite" in assets/scene, every full
"Sprites/..." literal in game/, colour codes of all those rows, and the few pictures that the
rules name outright (SLOT_SPRITES, UI_SPRITES). A file is rewritten only when its bytes change,
so the build's later steps see no change when nothing changed. Output is deterministic.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import art_shapes as S  # noqa: E402

# Pictures the rules name outright (empty role slots, by slot letter; the forge and pop icons).
SLOT_SPRITES = {"w": "NullWeapon", "h": "NullHelmet", "a": "NullArmor", "m": "NUllMount",
                "s": "NullSeal", "t": "NullTreasure"}
UI_SPRITES = {"money": "coin", "ShenQiSuiPian1": "shard", "QiangHuaShi1": "stone-blue",
              "GaoJiQiangHuaShi1": "stone-purple", "star": "star"}
COLOURS = ["w", "g", "b", "p", "o", "r"]


def read_table(path):
    rows = json.load(open(path, encoding="utf-8"))
    head = rows[0]
    return [dict(zip(head, r)) for r in rows[2:]]


def read_texts(folder):
    texts = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".json"):
            texts.update(json.load(open(os.path.join(folder, name), encoding="utf-8")))
    return texts


def walk_json(value, found):
    if isinstance(value, dict):
        for k, v in value.items():
            if k == "sprite" and isinstance(v, str) and v:
                found.add(v)
            else:
                walk_json(v, found)
    elif isinstance(value, list):
        for v in value:
            walk_json(v, found)


def scene_sprites(repo):
    found = set()
    base = os.path.join(repo, "assets", "scene")
    for root, _, files in os.walk(base):
        for f in sorted(files):
            if f.endswith(".json"):
                walk_json(json.load(open(os.path.join(root, f), encoding="utf-8")), found)
    return found


def source_files(repo):
    for root, _, files in os.walk(os.path.join(repo, "game")):
        for f in sorted(files):
            if f.endswith((".cpp", ".h")):
                yield os.path.join(root, f)


BOOK_ROW = re.compile(r'BookInfo\(\s*L\("([^"]+)"\)\s*,\s*"(\w)"\s*,\s*"(\w+)"')
SPRITE_LITERAL = re.compile(r'"(Sprites/\w+/\w+)"')


def code_names(repo):
    books, literals = [], set()
    for path in source_files(repo):
        text = open(path, encoding="utf-8").read()
        books += BOOK_ROW.findall(text)
        literals |= set(SPRITE_LITERAL.findall(text))
    return books, literals


class Catalogue:
    """Sprite path -> a drawing function of no arguments returning SVG text."""

    def __init__(self):
        self.items = {}

    def add(self, path, draw):
        self.items.setdefault(path, draw)


def build_catalogue(repo, glyphs):
    cat = Catalogue()
    zh = read_texts(os.path.join(repo, "assets", "lang", "zh"))
    items = read_table(os.path.join(repo, "assets", "data", "item.json"))
    heroes = read_table(os.path.join(repo, "assets", "data", "hero.json"))
    skills = read_table(os.path.join(repo, "assets", "data", "skill.json"))
    colours = set(COLOURS)

    for it in items:
        colours.add(it["color"])
        cat.add("Sprites/Items/" + it["image"], lambda it=it: S.item_icon(it))
    for h in heroes:
        colours.add(h["color"])
        name = zh.get("hero.%d" % h["id"], "") or h["index"]
        family = name[0] if len(name) > 1 else ""
        cat.add("Sprites/Heros/" + h["image"],
                lambda h=h, g=name[-1], f=family: S.hero_portrait(h, glyphs.path(g), glyphs.path(f) if f else ""))
    books, literals = code_names(repo)
    for key, colour, image in books:
        colours.add(colour)
        title = zh.get(key, "") or image
        cat.add("Sprites/Items/" + image, lambda c=colour, ch=title[0]: S.book_icon(c, glyphs.path(ch)))
    for slot, image in SLOT_SPRITES.items():
        cat.add("Sprites/Items/" + image, lambda slot=slot: S.empty_slot(slot))
    for image, kind in UI_SPRITES.items():
        cat.add("Sprites/Uis/" + image, lambda kind=kind: S.ui_icon(kind))
    for c in sorted(colours):
        cat.add("Sprites/Colors/" + c, lambda c=c: S.colour_frame(c))

    by_prefab = {}
    for s in skills:
        by_prefab.setdefault(str(s["pIndex"]), s)
    for path in sorted(scene_sprites(repo) | literals):
        folder, _, name = path[len("Sprites/"):].partition("/")
        if folder == "Skills":
            cat.add(path, lambda s=by_prefab.get(name), n=name: S.skill_effect(s, n))
        elif folder == "Effects":
            cat.add(path, lambda n=name: S.hit_effect(n))
        elif folder == "Uis" and name in UI_SPRITES:
            cat.add(path, lambda k=UI_SPRITES[name]: S.ui_icon(k))
        elif folder == "Uis" and name.startswith("Feature"):
            cat.add(path, lambda n=name[len("Feature"):]: S.feature_icon(n))
        else:
            # A picture a panel names that no table describes: a neutral emblem of its name.
            cat.add(path, lambda p=path: S.emblem(p))
    return cat


class Glyphs:
    """Outlines of single characters from the CJK serif face, as SVG path data in 1000 units."""

    def __init__(self, font_file):
        from fontTools.pens.svgPathPen import SVGPathPen
        from fontTools.ttLib import TTCollection
        self._pen = SVGPathPen
        coll = TTCollection(font_file, lazy=True)
        face = next((f for f in coll.fonts if "SC" in f["name"].getDebugName(4)), coll.fonts[0])
        self._cmap = face.getBestCmap()
        self._set = face.getGlyphSet()
        self._cache = {}

    def path(self, ch):
        if ch not in self._cache:
            name = self._cmap.get(ord(ch))
            if name is None:
                self._cache[ch] = ""
            else:
                pen = self._pen(self._set)
                self._set[name].draw(pen)
                self._cache[ch] = pen.getCommands()
        return self._cache[ch]


def write_if_changed(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    raw = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == raw:
                return False
    except FileNotFoundError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(raw)
    os.replace(tmp, path)
    return True


# Sprites are drawn 64 units square and shown up to about three times that (a large portrait, a
# phone's dense screen).
SPRITE_PIXELS = 192


def rasterize(svg_path, png_path, converter):
    """Writes the PNG of an SVG when the SVG is newer; returns whether it wrote one."""
    try:
        if os.path.getmtime(png_path) >= os.path.getmtime(svg_path):
            return False
    except FileNotFoundError:
        pass
    tmp = png_path + ".tmp"
    subprocess.run([converter, "-w", str(SPRITE_PIXELS), "-h", str(SPRITE_PIXELS), "-o", tmp, svg_path], check=True)
    os.replace(tmp, png_path)
    return True


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_art.py <repo> <out-web-dir>")
    repo, out = sys.argv[1], sys.argv[2]
    font = os.environ.get("TH_GLYPH_FONT", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc")
    if not os.path.exists(font):
        sys.exit("gen_art: %s is missing (scripts/deps.sh installs fonts-noto-cjk)" % font)
    converter = os.environ.get("TH_RSVG") or shutil.which("rsvg-convert")
    if not converter:
        sys.exit("gen_art: rsvg-convert is missing (scripts/deps.sh installs librsvg2-bin)")
    glyphs = Glyphs(font)
    cat = build_catalogue(repo, glyphs)
    written = 0
    wanted = set()
    for path in sorted(cat.items):
        target = os.path.join(out, "sprites", path + ".svg")
        wanted.add(os.path.normpath(target))
        written += write_if_changed(target, cat.items[path]())
    sprites = sorted(wanted)
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        rastered = sum(pool.map(lambda svg: rasterize(svg, svg[:-4] + ".png", converter), sprites))
    wanted.update(svg[:-4] + ".png" for svg in sprites)
    for name, svg in S.backdrops().items():
        target = os.path.join(out, "art", name + ".svg")
        wanted.add(os.path.normpath(target))
        written += write_if_changed(target, svg)
    # Pictures of rows that were removed would otherwise linger and hide a missing one.
    removed = 0
    for sub in ("sprites", "art"):
        for root, _, files in os.walk(os.path.join(out, sub)):
            for f in files:
                p = os.path.normpath(os.path.join(root, f))
                if p.endswith((".svg", ".png")) and p not in wanted:
                    os.remove(p)
                    removed += 1
    digest = hashlib.sha256("\n".join(sorted(cat.items)).encode()).hexdigest()[:12]
    print("art: %d pictures (%d written, %d drawn as PNG, %d removed) [%s]" % (len(wanted) - len(sprites), written, rastered, removed, digest))


if __name__ == "__main__":
    main()
