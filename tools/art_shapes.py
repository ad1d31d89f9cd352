"""The game's drawings: small flat SVG icons on a 64-unit square, one outline ink and one light.

Each public function returns a whole SVG document. Shapes take a palette so that the empty-slot
pictures can reuse them as grey silhouettes. Everything is deterministic (no randomness, no time).
"""
import hashlib

INK = "#2a1d12"
PAPER = "#f3e6c8"

# Grade colours: (light, main, dark).
GRADES = {
    "w": ("#f4f1ea", "#cfc9bb", "#7d7667"),
    "g": ("#c9f0b8", "#5fb55a", "#2c6a2a"),
    "b": ("#c4ddff", "#4a8fd8", "#21497e"),
    "p": ("#ead0ff", "#a35fd0", "#56267c"),
    "o": ("#ffe2b0", "#f09a32", "#8f4c0c"),
    "r": ("#ffc9bd", "#e04a3c", "#7f1a12"),
}
GOLD = "#e8c35a"


def grade(c):
    return GRADES.get(c, GRADES["w"])


def svg(body, w=64, h=64, extra=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %d %d" width="%d" height="%d"%s>'
            '%s</svg>\n' % (w, h, w, h, extra, body))


def stable(text, n):
    """A number 0..n-1 fixed by the text (variation between pictures of one kind)."""
    return int(hashlib.md5(text.encode()).hexdigest()[:8], 16) % n


def outline(width=2.2):
    return ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (INK, width)


def palette(accent, metal="#dfe6ee", tier=0):
    metals = ["#c9ced4", "#dfe6ee", "#d9b46a", "#f1d27a"]
    return {"metal": metals[min(tier, 3)] if metal is None else metal, "wood": "#8a5a2e",
            "accent": accent, "dark": "#5b4632", "cloth": "#b8453a", "light": "#fff8e6",
            "ink": INK, "stroke": outline()}


def silhouette():
    g = "#b9af9c"
    return {"metal": g, "wood": g, "accent": g, "dark": g, "cloth": g, "light": g, "ink": g, "mono": True,
            "stroke": ' stroke="#a49a86" stroke-width="1.5" stroke-linejoin="round"'}


# ------------------------------------------------------------------ equipment shapes

def sword(p):
    s = p["stroke"]
    return ('<g transform="rotate(45 32 32)">'
            '<path d="M32 3 L36.5 10 L36.5 40 L27.5 40 L27.5 10 Z" fill="%s"%s/>'
            '<path d="M32 8 L32 38" stroke="%s" stroke-width="1.2" opacity=".5"/>'
            '<rect x="21" y="39" width="22" height="5" rx="2.5" fill="%s"%s/>'
            '<rect x="29.5" y="44" width="5" height="12" rx="1.5" fill="%s"%s/>'
            '<circle cx="32" cy="58.5" r="3.2" fill="%s"%s/></g>'
            % (p["metal"], s, p["ink"], p["accent"], s, p["dark"], s, p["accent"], s))


def blade(p):
    s = p["stroke"]
    return ('<g transform="rotate(38 32 32)">'
            '<path d="M29 4 Q44 12 40 40 L28 40 Q31 24 25 10 Z" fill="%s"%s/>'
            '<path d="M29 9 Q36 20 33 38" fill="none" stroke="%s" stroke-width="1.2" opacity=".45"/>'
            '<ellipse cx="33" cy="41.5" rx="10" ry="3" fill="%s"%s/>'
            '<rect x="30.5" y="44" width="5" height="11" rx="1.5" fill="%s"%s/>'
            '<circle cx="33" cy="58.5" r="3.6" fill="none" stroke="%s" stroke-width="2.6"/></g>'
            % (p["metal"], s, p["ink"], p["accent"], s, p["dark"], s, p["accent"]))


def spear(p):
    s = p["stroke"]
    return ('<g transform="rotate(45 32 32)">'
            '<rect x="30.3" y="16" width="3.4" height="47" rx="1.5" fill="%s"%s/>'
            '<path d="M32 1 L37.5 13 L32 20 L26.5 13 Z" fill="%s"%s/>'
            '<path d="M27 20 L37 20 L39 30 L35 26 L32 31 L29 26 L25 30 Z" fill="%s"%s/></g>'
            % (p["wood"], s, p["metal"], s, p["accent"], s))


def bow(p):
    s = p["stroke"]
    return ('<path d="M19 6 Q56 32 19 58" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>'
            '<path d="M19 6 Q56 32 19 58" fill="none" stroke="%s" stroke-width="3.6" stroke-linecap="round"/>'
            '<path d="M19 6 L19 58" stroke="%s" stroke-width="1.2"/>'
            '<path d="M10 32 L50 32" stroke="%s" stroke-width="2.6" stroke-linecap="round"/>'
            '<path d="M56 32 L47 27 L48.5 32 L47 37 Z" fill="%s"%s/>'
            '<path d="M8 28 L13 32 L8 36" fill="none" stroke="%s" stroke-width="2.4"/>'
            % (p["ink"], p["wood"], p["ink"], p["ink"], p["metal"], s, p["accent"]))


def helmet(p):
    s = p["stroke"]
    return ('<path d="M32 13 C30 5 38 1 45 5 C40 6 37 9 35 13 Z" fill="%s"%s/>'
            '<path d="M13 42 Q13 13 32 13 Q51 13 51 42 Z" fill="%s"%s/>'
            '<path d="M32 14 L32 40" stroke="%s" stroke-width="1.4" opacity=".5"/>'
            '<path d="M15 42 L13 54 Q19 56 22 50 L24 42 Z M49 42 L51 54 Q45 56 42 50 L40 42 Z" fill="%s"%s/>'
            '<rect x="9" y="39" width="46" height="6" rx="3" fill="%s"%s/>'
            % (p["accent"], s, p["metal"], s, p["ink"], p["dark"], s, p["accent"], s))


def armour(p):
    s = p["stroke"]
    scales = "".join('<path d="M20 %d Q23 %d 26 %d Q29 %d 32 %d Q35 %d 38 %d Q41 %d 44 %d" fill="none" '
                     'stroke="%s" stroke-width="1.2" opacity=".5"/>'
                     % (y, y + 3, y, y + 3, y, y + 3, y, y + 3, y, p["ink"]) for y in (30, 36, 48))
    return ('<path d="M18 12 L26 8 Q32 15 38 8 L46 12 L53 23 L46 27 L46 54 Q32 61 18 54 L18 27 L11 23 Z" '
            'fill="%s"%s/>%s'
            '<rect x="18" y="40" width="28" height="5" fill="%s"%s/>'
            '<circle cx="32" cy="42.5" r="3.2" fill="%s"%s/>'
            % (p["metal"], s, scales, p["accent"], s, GOLD if p["metal"] != p["accent"] else p["metal"], s))


def seal(p):
    s = p["stroke"]
    return ('<path d="M19 31 Q18 15 32 14 Q46 15 45 31 Z" fill="%s"%s/>'
            '<circle cx="27" cy="22" r="2" fill="%s"/>'
            '<rect x="13" y="30" width="38" height="24" rx="3" fill="%s"%s/>'
            '<rect x="19" y="35" width="26" height="14" rx="1" fill="none" stroke="%s" stroke-width="2"/>'
            '<path d="M25 39 L39 39 M32 37 L32 47 M25 45 L39 45" stroke="%s" stroke-width="2"/>'
            '<path d="M45 20 Q54 26 50 38" fill="none" stroke="%s" stroke-width="2.6"/>'
            % (p["metal"], s, p["ink"], p["metal"], s, p["cloth"], p["cloth"], p["accent"]))


def treasure_disc(p):
    s = p["stroke"]
    dots = "".join('<circle cx="%.1f" cy="%.1f" r="1.6" fill="%s" opacity=".55"/>'
                   % (32 + 13.5 * c, 32 + 13.5 * d, p["ink"])
                   for c, d in ((1, 0), (0.7, 0.7), (0, 1), (-0.7, 0.7), (-1, 0), (-0.7, -0.7), (0, -1), (0.7, -0.7)))
    return ('<path d="M32 10 A22 22 0 1 1 31.9 10 Z M32 25 A7 7 0 1 0 32.1 25 Z" fill="%s" fill-rule="evenodd"%s/>%s'
            '<path d="M32 4 L32 10 M28 3 L36 3" stroke="%s" stroke-width="2.4"/>'
            % (p["metal"], s, dots, p["accent"]))


def tally(p):
    s = p["stroke"]
    return ('<path d="M10 40 Q12 24 26 22 Q30 14 38 16 Q50 18 54 30 Q56 42 48 46 L16 46 Q9 46 10 40 Z" fill="%s"%s/>'
            '<path d="M24 28 L22 36 M32 24 L31 34 M40 24 L41 34 M48 30 L46 38" stroke="%s" stroke-width="2"/>'
            '<circle cx="46" cy="24" r="1.8" fill="%s"/>'
            '<path d="M32 46 L32 56" stroke="%s" stroke-width="2.6"/>'
            % (p["metal"], s, p["ink"], p["ink"], p["accent"]))


# ------------------------------------------------------------------ mounts

COATS = ["#9a5a2b", "#6b3d1f", "#3d3430", "#e8e2d6", "#9a9a96", "#d8b060"]


def horse(p, coat, horn=False, barding=False):
    s = p["stroke"]
    extra = ""
    if horn:
        extra += '<path d="M35 10 L41 1 L39 12 Z" fill="%s"%s/>' % (GOLD, s)
    if barding:
        extra += '<path d="M24 40 L40 44 L38 56 L22 56 Z" fill="%s"%s/>' % (p["accent"], s)
    return ('<path d="M20 58 L23 38 Q21 24 30 16 L33 7 L37 14 Q47 17 51 29 L55 39 Q56 45 50 46 L44 44 '
            'Q40 42 38 47 L37 58 Z" fill="%s"%s/>'
            '<path d="M30 16 Q22 24 22 38 L19 52 Q15 40 18 28 Q21 18 30 16 Z" fill="%s"%s/>'
            '<circle cx="41" cy="25" r="2" fill="%s"/>'
            '<path d="M37 31 L52 40 M40 24 L38 36" stroke="%s" stroke-width="1.8" fill="none"/>%s'
            % (coat, s, p["dark"], s, p["ink"], p["accent"], extra))


def tortoise(p):
    s = p["stroke"]
    return ('<ellipse cx="50" cy="40" rx="7" ry="5" fill="#4b5a46"%s/>'
            '<path d="M14 50 L10 56 M24 52 L22 58 M40 52 L42 58 M48 48 L52 54" stroke="%s" stroke-width="4"/>'
            '<path d="M8 46 Q12 22 32 20 Q50 22 52 46 Z" fill="#2f3b35"%s/>'
            '<path d="M22 30 L30 26 L38 30 L38 40 L30 44 L22 40 Z M12 42 L22 40 M38 40 L49 43 M30 44 L30 46 '
            'M22 30 L18 26 M38 30 L43 26" fill="none" stroke="%s" stroke-width="1.6"/>'
            '<circle cx="52" cy="38" r="1.4" fill="#fff"/>'
            '<path d="M14 46 Q30 52 50 46" fill="none" stroke="%s" stroke-width="2"/>'
            % (s, INK, s, p["accent"], p["accent"]))


def bird(p):
    s = p["stroke"]
    return ('<path d="M30 40 Q8 46 4 60 Q20 54 34 46 Z" fill="#f0a030"%s/>'
            '<path d="M26 36 Q16 12 4 8 Q12 26 20 40 Z" fill="#e04a3c"%s/>'
            '<path d="M22 40 Q28 24 42 22 L46 16 L48 22 Q56 26 52 32 L46 30 Q44 44 30 46 Z" fill="#d8382c"%s/>'
            '<path d="M46 16 Q42 8 48 4 Q48 10 52 12 Z" fill="%s"%s/>'
            '<circle cx="47" cy="24" r="1.5" fill="#fff"/>'
            '<path d="M52 32 L60 30 L53 28" fill="%s"%s/>'
            % (s, s, s, GOLD, s, GOLD, s))


def tiger(p, fur):
    s = p["stroke"]
    return ('<path d="M14 18 L20 10 L26 16 M38 16 L44 10 L50 18" fill="%s"%s/>'
            '<path d="M10 34 Q10 14 32 14 Q54 14 54 34 Q54 52 32 56 Q10 52 10 34 Z" fill="%s"%s/>'
            '<path d="M32 16 L32 24 M26 17 L28 23 M38 17 L36 23 M11 30 L18 32 M11 38 L18 37 M53 30 L46 32 '
            'M53 38 L46 37" stroke="%s" stroke-width="2"/>'
            '<ellipse cx="24" cy="32" rx="3" ry="2.4" fill="%s"/><ellipse cx="40" cy="32" rx="3" ry="2.4" fill="%s"/>'
            '<path d="M28 40 L36 40 L32 44 Z" fill="%s"/>'
            '<path d="M32 44 Q28 49 24 47 M32 44 Q36 49 40 47" fill="none" stroke="%s" stroke-width="1.6"/>'
            % (fur, s, fur, s, INK, "#3c8a3a", "#3c8a3a", INK, INK))


def dragon(p):
    s = p["stroke"]
    return ('<path d="M6 54 Q20 58 22 46 Q24 34 36 36 Q48 38 48 28 Q48 20 40 18 L46 12 L44 18 Q54 20 56 30 '
            'Q56 44 42 46 Q32 46 30 52 Q26 62 6 54 Z" fill="#3f8fb8"%s/>'
            '<path d="M40 18 L36 8 L42 14 M46 12 L52 4 L48 14" fill="none" stroke="%s" stroke-width="2.2"/>'
            '<circle cx="49" cy="24" r="1.8" fill="#fff"/>'
            '<path d="M56 30 Q62 30 62 26 M56 32 Q62 36 60 40" fill="none" stroke="%s" stroke-width="1.6"/>'
            '<path d="M14 55 L16 50 M22 50 L26 46 M32 40 L35 37 M42 42 L45 38" stroke="%s" stroke-width="1.8"/>'
            % (s, GOLD, GOLD, "#bfe6f5"))


def lion(p):
    s = p["stroke"]
    mane = " L ".join("%.1f %.1f" % (32 + r * c, 34 + r * d) for r, c, d in (
        (24, 0, -1), (20, .5, -.85), (24, .87, -.5), (20, 1, 0), (24, .87, .5), (20, .5, .85),
        (24, 0, 1), (20, -.5, .85), (24, -.87, .5), (20, -1, 0), (24, -.87, -.5), (20, -.5, -.85)))
    return ('<path d="M%s Z" fill="#b8742c"%s/>'
            '<circle cx="32" cy="34" r="14" fill="#e6b664"%s/>'
            '<circle cx="27" cy="31" r="2" fill="%s"/><circle cx="37" cy="31" r="2" fill="%s"/>'
            '<path d="M29 38 L35 38 L32 41 Z" fill="%s"/>'
            '<path d="M32 41 Q29 45 26 43 M32 41 Q35 45 38 43" fill="none" stroke="%s" stroke-width="1.5"/>'
            % (mane, s, s, INK, INK, INK, INK))


def mount_icon(it, p):
    label = it.get("label", "")
    if "Tortoise" in label:
        return tortoise(p)
    if "Bird" in label:
        return bird(p)
    if "Dragon" in label:
        return dragon(p)
    if "WhiteTiger" in label:
        return tiger(p, "#f1efe8")
    if "Tiger" in label or "Leopard" in label:
        return tiger(p, "#e89a3a")
    if "ShiZi" in label:
        return lion(p)
    coat = COATS[stable(str(it["id"]), len(COATS))]
    if p.get("mono"):
        coat = p["metal"]
    elif "White" in label:
        coat = "#f1efe8"
    return horse(p, coat, horn="Qilin" in label, barding=label.endswith("Mount"))


# ------------------------------------------------------------------ props

def chest(p, tone):
    s = p["stroke"]
    return ('<path d="M10 30 Q10 16 32 16 Q54 16 54 30 Z" fill="%s"%s/>'
            '<rect x="10" y="30" width="44" height="24" rx="2" fill="%s"%s/>'
            '<path d="M21 17 L21 54 M43 17 L43 54" stroke="%s" stroke-width="3"/>'
            '<rect x="27" y="26" width="10" height="11" rx="2" fill="%s"%s/>'
            '<circle cx="32" cy="31" r="1.6" fill="%s"/>'
            % (tone, s, tone, s, GOLD, GOLD, s, INK))


def sack(p, tone, coin):
    s = p["stroke"]
    return ('<path d="M24 18 Q12 30 12 44 Q12 56 32 56 Q52 56 52 44 Q52 30 40 18 Z" fill="%s"%s/>'
            '<path d="M24 18 L20 8 Q32 12 44 8 L40 18 Z" fill="%s"%s/>'
            '<path d="M22 18 L42 18" stroke="%s" stroke-width="3"/>'
            '<circle cx="32" cy="40" r="8" fill="%s"%s/>'
            '<rect x="29.5" y="37.5" width="5" height="5" fill="%s"/>'
            % (tone, s, tone, s, p["cloth"], coin, s, tone))


def gem(p, tone, light):
    s = p["stroke"]
    return ('<path d="M18 22 L26 12 L38 12 L46 22 L32 56 Z" fill="%s"%s/>'
            '<path d="M18 22 L46 22 M26 12 L30 22 L32 56 M38 12 L34 22 L32 56" fill="none" stroke="%s" stroke-width="1.3" opacity=".6"/>'
            '<path d="M26 14 L29 20 L22 21 Z" fill="%s" opacity=".8"/>'
            % (tone, s, INK, light))


def drop(p, tone):
    s = p["stroke"]
    return ('<path d="M32 8 Q48 30 48 40 Q48 56 32 56 Q16 56 16 40 Q16 30 32 8 Z" fill="%s"%s/>'
            '<path d="M24 40 Q24 32 29 26" fill="none" stroke="#fff" stroke-width="3" opacity=".7"/>' % (tone, s))


def shard(p, tone):
    s = p["stroke"]
    return ('<path d="M26 6 L44 18 L50 40 L34 58 L18 44 L14 22 Z" fill="%s"%s/>'
            '<path d="M26 6 L30 30 L50 40 M30 30 L18 44 M30 30 L14 22" fill="none" stroke="%s" stroke-width="1.3" opacity=".55"/>'
            % (tone, s, INK))


def gourd(p, tone):
    s = p["stroke"]
    return ('<path d="M28 8 L36 8 L36 14 Q44 18 40 26 Q52 32 50 44 Q48 58 32 58 Q16 58 14 44 Q12 32 24 26 '
            'Q20 18 28 14 Z" fill="%s"%s/>'
            '<rect x="26" y="4" width="12" height="6" rx="2" fill="%s"%s/>'
            '<path d="M24 27 Q32 30 40 27" fill="none" stroke="%s" stroke-width="2.4"/>'
            '<path d="M22 44 Q22 36 27 33" fill="none" stroke="#fff" stroke-width="2.6" opacity=".6"/>'
            % (tone, s, p["wood"], s, p["cloth"]))


def ticket(p, stamp):
    s = p["stroke"]
    return ('<path d="M8 18 L56 18 L56 28 Q51 32 56 36 L56 46 L8 46 L8 36 Q13 32 8 28 Z" fill="%s"%s/>'
            '<path d="M42 20 L42 44" stroke="%s" stroke-width="1.4" stroke-dasharray="2 2"/>'
            '<rect x="16" y="24" width="18" height="16" rx="2" fill="none" stroke="%s" stroke-width="2.6"/>'
            '<path d="M20 29 L30 29 M20 35 L30 35" stroke="%s" stroke-width="2"/>'
            % (PAPER, s, INK, stamp, stamp))


def bowl(p):
    s = p["stroke"]
    return ('<path d="M14 28 Q20 14 32 16 Q44 14 50 28 Z" fill="#fffaf0"%s/>'
            '<path d="M8 28 L56 28 Q54 50 32 52 Q10 50 8 28 Z" fill="#c0392b"%s/>'
            '<path d="M14 36 L50 36" stroke="%s" stroke-width="1.6"/>'
            '<rect x="24" y="52" width="16" height="5" rx="2" fill="#8f2a1f"%s/>'
            '<path d="M26 12 Q24 8 27 5 M36 12 Q34 8 37 5" fill="none" stroke="#9a8f7d" stroke-width="1.6"/>'
            % (s, s, GOLD, s))


def card(p, n, tone):
    s = p["stroke"]
    pips = "".join('<circle cx="%d" cy="%d" r="2.6" fill="%s"/>' % (24 + 8 * (i % 3), 24 + 9 * (i // 3), tone)
                   for i in range(max(1, min(n, 9))))
    return ('<rect x="14" y="8" width="36" height="48" rx="4" fill="%s"%s/>'
            '<rect x="18" y="12" width="28" height="40" rx="2" fill="none" stroke="%s" stroke-width="1.6"/>%s'
            % (PAPER, s, tone, pips))


def coil(p, tone):
    s = p["stroke"]
    return ('<ellipse cx="32" cy="34" rx="20" ry="16" fill="%s"%s/>'
            '<ellipse cx="32" cy="34" rx="13" ry="10" fill="none" stroke="%s" stroke-width="2"/>'
            '<ellipse cx="32" cy="34" rx="6" ry="4.5" fill="none" stroke="%s" stroke-width="2"/>'
            '<path d="M50 40 Q58 48 52 56" fill="none" stroke="%s" stroke-width="3"/>' % (tone, s, INK, INK, tone))


def hide(p, tone):
    s = p["stroke"]
    return ('<path d="M14 12 Q32 18 50 12 L48 24 Q56 32 48 40 L50 52 Q32 46 14 52 L16 40 Q8 32 16 24 Z" fill="%s"%s/>'
            '<path d="M24 26 Q32 30 40 26 M22 38 Q32 42 42 38" fill="none" stroke="%s" stroke-width="1.4" opacity=".5"/>'
            % (tone, s, INK))


def pot(p, tone):
    s = p["stroke"]
    return ('<path d="M18 22 L46 22 Q54 36 46 54 L18 54 Q10 36 18 22 Z" fill="%s"%s/>'
            '<rect x="16" y="16" width="32" height="7" rx="3" fill="#6b4a2a"%s/>'
            '<path d="M26 16 Q28 8 34 10 Q38 12 36 16" fill="%s"%s/>' % (tone, s, s, "#e8d49a", s))


def ingot(p, tone):
    s = p["stroke"]
    return ('<path d="M8 34 Q10 26 18 28 L22 20 L42 20 L46 28 Q54 26 56 34 Q52 48 32 48 Q12 48 8 34 Z" fill="%s"%s/>'
            '<path d="M22 28 Q32 34 42 28" fill="none" stroke="%s" stroke-width="1.6" opacity=".55"/>'
            '<path d="M14 36 Q18 42 26 43" fill="none" stroke="#fff" stroke-width="2.4" opacity=".6"/>'
            % (tone, s, INK))


def ore(p, tone):
    s = p["stroke"]
    return ('<path d="M10 44 L16 24 L30 14 L46 18 L56 34 L50 52 L22 54 Z" fill="%s"%s/>'
            '<path d="M22 30 L26 34 L22 38 Z M38 26 L44 30 L38 34 Z M34 42 L40 46 L34 48 Z" fill="%s"/>'
            % ("#6f6a64", s, tone))


def bolt(p, tone):
    s = p["stroke"]
    return ('<rect x="10" y="18" width="44" height="28" rx="12" fill="%s"%s/>'
            '<ellipse cx="14" cy="32" rx="6" ry="14" fill="%s"%s/>'
            '<path d="M24 20 L24 44 M36 20 L36 44" stroke="#fff" stroke-width="1.6" opacity=".6"/>'
            % (tone, s, tone, s))


def pile(p, tone):
    s = p["stroke"]
    return ('<path d="M6 52 Q14 30 32 22 Q50 30 58 52 Z" fill="%s"%s/>'
            '<path d="M20 44 L22 44 M30 36 L32 36 M40 46 L42 46 M34 48 L36 48 M26 50 L28 50" stroke="%s" '
            'stroke-width="2" opacity=".55"/>' % (tone, s, INK))


def bone(p, tone):
    s = p["stroke"]
    return ('<path d="M14 44 Q6 44 8 38 Q4 32 12 32 L38 20 Q38 12 44 14 Q52 12 50 20 Q58 22 54 28 Q52 32 46 30 '
            'L20 42 Q20 50 14 48 Z" fill="%s"%s/>' % (tone, s))


def slips(p, tone):
    s = p["stroke"]
    rows = "".join('<rect x="%d" y="10" width="7" height="44" rx="1.5" fill="%s"%s/>' % (12 + 8 * i, tone, s)
                   for i in range(5))
    return rows + '<path d="M10 20 L54 20 M10 44 L54 44" stroke="%s" stroke-width="2"/>' % p["cloth"]


def fang(p, tone):
    s = p["stroke"]
    return ('<path d="M20 10 Q44 10 46 18 Q44 40 26 58 Q30 36 20 10 Z" fill="%s"%s/>'
            '<path d="M18 10 L48 16" stroke="%s" stroke-width="3"/>' % (tone, s, p["cloth"]))


def feather(p, tone):
    s = p["stroke"]
    return ('<path d="M14 56 Q20 20 52 6 Q50 36 18 52 Z" fill="%s"%s/>'
            '<path d="M10 60 Q30 30 50 10" fill="none" stroke="%s" stroke-width="2"/>'
            '<path d="M26 38 L20 34 M32 30 L26 24 M38 24 L34 16" stroke="%s" stroke-width="1.4"/>'
            % (tone, s, INK, INK))


def scale(p, tone):
    s = p["stroke"]
    return ('<path d="M32 8 Q56 20 50 40 Q44 56 32 58 Q20 56 14 40 Q8 20 32 8 Z" fill="%s"%s/>'
            '<path d="M32 14 L32 50 M20 30 Q32 38 44 30" fill="none" stroke="#fff" stroke-width="1.8" opacity=".6"/>'
            % (tone, s))


def wing(p, tone):
    s = p["stroke"]
    return ('<path d="M8 14 Q40 8 58 24 Q48 24 52 34 Q42 32 44 42 Q34 38 34 50 Q18 40 8 14 Z" fill="%s"%s/>'
            '<path d="M12 18 Q34 26 40 44 M14 18 Q40 18 52 30" fill="none" stroke="%s" stroke-width="1.4" opacity=".5"/>'
            % (tone, s, INK))


def bundle(p, tone):
    s = p["stroke"]
    return ('<path d="M12 30 Q12 50 32 54 Q52 50 52 30 Q40 26 32 28 Q24 26 12 30 Z" fill="%s"%s/>'
            '<path d="M22 28 L32 12 L42 28 Z" fill="%s"%s/>' % (tone, s, tone, s))


def coin():
    s = outline()
    return ('<circle cx="32" cy="32" r="22" fill="%s"%s/>'
            '<circle cx="32" cy="32" r="16" fill="none" stroke="#a8842c" stroke-width="2"/>'
            '<rect x="26" y="26" width="12" height="12" fill="#fff8e6"%s/>' % (GOLD, s, s))


# Prop pictures by a word of the item's label, first match wins: (word, drawing).
PROP_KINDS = [
    ("Chest", lambda p, it: chest(p, {"1": "#8a5a2e", "2": "#a33a2a", "3": "#3c6a8a"}.get(it["label"][-1:], "#8a5a2e"))),
    ("GoldBag", lambda p, it: sack(p, "#e3b84c", "#8fe3ff")),
    ("MoneyBag", lambda p, it: sack(p, "#c9a36a", GOLD)),
    ("EnhanceStone2", lambda p, it: gem(p, "#a35fd0", "#ead0ff")),
    ("EnhanceStone", lambda p, it: gem(p, "#4a8fd8", "#c4ddff")),
    ("MagicStone", lambda p, it: gem(p, "#39b3a3", "#c8f5ee")),
    ("BloodStone", lambda p, it: gem(p, "#9c1f22", "#ffb3b3")),
    ("BirdStone", lambda p, it: gem(p, "#e26a3a", "#ffd2b8")),
    ("Stone", lambda p, it: ore(p, "#b9a17a")),
    ("Tear", lambda p, it: drop(p, "#7fc8f0")),
    ("Resin", lambda p, it: drop(p, "#e6a23c")),
    ("ArtifactPiece", lambda p, it: shard(p, "#e04a3c")),
    ("Crystal", lambda p, it: shard(p, "#bfe9ff")),
    ("VipExpPotion", lambda p, it: gourd(p, GOLD)),
    ("Potion", lambda p, it: gourd(p, grade(it["label"][-1:].lower())[1])),
    ("Tick", lambda p, it: ticket(p, {"N": "#2f6fb0", "H": "#b8322a"}.get(it["label"][:1], "#7a3fa8"))),
    ("Food", lambda p, it: bowl(p)),
    ("Card", lambda p, it: card(p, int(it["label"][4:] or 1) if it["label"][4:].isdigit() else 1, "#b8322a")),
    ("Cord", lambda p, it: coil(p, "#c9a36a")),
    ("Silk", lambda p, it: bolt(p, "#e8d5f0")),
    ("Hide", lambda p, it: hide(p, "#b07a48")),
    ("Glue", lambda p, it: pot(p, "#8a6a4a")),
    ("Scrap", lambda p, it: ore(p, "#c08a4a")),
    ("Iron", lambda p, it: ingot(p, "#8e9aa6")),
    ("Ore", lambda p, it: ore(p, "#ff7a3a")),
    ("Gold", lambda p, it: ingot(p, "#5a4a7a")),
    ("Cinnabar", lambda p, it: pile(p, "#d0382c")),
    ("Powder", lambda p, it: pile(p, "#b48ad8" if "Magic" in it["label"] else "#9ad0c8")),
    ("Sand", lambda p, it: pile(p, "#6f6a64")),
    ("Dust", lambda p, it: pile(p, "#8fd0a0")),
    ("Jade", lambda p, it: gem(p, "#5fb58a", "#d4f5e0")),
    ("Pebble", lambda p, it: ore(p, "#9aa4a8")),
    ("Bone", lambda p, it: bone(p, "#efe6cf")),
    ("Bamboo", lambda p, it: slips(p, "#c8b46a")),
    ("Fang", lambda p, it: fang(p, "#f3ecd8")),
    ("Tooth", lambda p, it: fang(p, "#dfe8f0")),
    ("Feather", lambda p, it: feather(p, "#f2f0ea" if "Eagle" in it["label"] else "#e04a3c")),
    ("Scale", lambda p, it: scale(p, "#3f8fb8")),
    ("Wing", lambda p, it: wing(p, "#3f8fb8")),
]

WEAPONS = {"j": sword, "d": blade, "q": spear, "g": bow}


def tier_of(level):
    return 0 if level < 30 else 1 if level < 70 else 2 if level < 110 else 3


def item_body(it, p):
    kind = it["type"]
    if kind == "w":
        return WEAPONS.get(it.get("wType"), sword)(p)
    if kind == "h":
        return helmet(p)
    if kind == "a":
        return armour(p)
    if kind == "s":
        return seal(p)
    if kind == "m":
        return mount_icon(it, p)
    if kind == "t":
        return tally(p) if "Tally" in it.get("label", "") else treasure_disc(p)
    label = it.get("label", "")
    for word, draw in PROP_KINDS:
        if word in label:
            return draw(p, it)
    return bundle(p, "#c9a36a")


def item_icon(it):
    accent = grade(it.get("color", "w"))[1]
    level = int(it.get("level", 1) or 1)
    p = palette(accent, metal=None, tier=tier_of(level))
    if it["type"] == "t" and "Tally" not in it.get("label", ""):
        p["metal"] = grade(it.get("color", "w"))[0]
    if it["type"] == "s":
        p["metal"] = ["#c8d9b0", "#d9c08a", "#e8c35a", "#f1d27a"][tier_of(level)]
    return svg(item_body(it, p))


def empty_slot(slot):
    p = silhouette()
    fake = {"type": slot, "wType": "j", "label": "", "id": 0}
    body = item_body(fake, p)
    return svg('<rect x="3" y="3" width="58" height="58" rx="8" fill="#e9e1cf" stroke="#a49a86" '
               'stroke-width="2" stroke-dasharray="5 4"/><g opacity=".75">%s</g>' % body)


def colour_frame(c):
    """A frame of the grade's colour whose middle stays clear: it is drawn under item pictures
    and over hero pictures alike, so it glows at the edges and never hides what it frames."""
    light, main, dark = grade(c)
    corners = ""
    if c in ("o", "r"):
        corners = "".join('<path d="M%d %d l9 0 l-9 9 Z" fill="%s" stroke="%s" stroke-width="1" transform="rotate(%d %d %d)"/>'
                          % (x, y, GOLD, dark, a, x, y) for x, y, a in ((3, 3, 0), (61, 3, 90), (61, 61, 180), (3, 61, 270)))
    return svg('<defs><radialGradient id="g" cx="50%%" cy="50%%" r="62%%"><stop offset=".55" stop-color="%s" stop-opacity="0"/>'
               '<stop offset="1" stop-color="%s" stop-opacity=".75"/></radialGradient></defs>'
               '<rect x="2.5" y="2.5" width="59" height="59" rx="9" fill="url(#g)" stroke="%s" stroke-width="4"/>'
               '<rect x="6" y="6" width="52" height="52" rx="6" fill="none" stroke="%s" stroke-width="1.4" opacity=".9"/>%s'
               % (main, main, dark, light, corners))


def glyph(path_data, size, cx, cy, fill):
    if not path_data:
        return ""
    k = size / 1000.0
    return ('<path transform="translate(%.2f %.2f) scale(%.4f -%.4f)" d="%s" fill="%s"/>'
            % (cx - 500 * k, cy + 380 * k, k, k, path_data, fill))


def hero_portrait(h, given, family):
    """The given name's last character large, the family name small on a badge: heroes of one
    family stay apart, and the ring and badge carry the hero's colour."""
    light, main, dark = grade(h.get("color", "w"))
    badge = {"j": "#6f8fb0", "d": "#a0623a", "q": "#5a8a4a", "g": "#8a5aa8"}.get(h.get("wType"), "#888")
    small = ""
    if family:
        small = ('<circle cx="13" cy="13" r="10" fill="%s" stroke="%s" stroke-width="1.6"/>%s'
                 % (main, dark, glyph(family, 13, 13, 13.5, INK)))
    return svg('<circle cx="33" cy="33" r="28" fill="%s" stroke="%s" stroke-width="4"/>'
               '<circle cx="33" cy="33" r="23" fill="none" stroke="%s" stroke-width="1.2" opacity=".8"/>%s%s'
               '<circle cx="53" cy="53" r="5.5" fill="%s" stroke="%s" stroke-width="1.6"/>'
               % (PAPER, main, dark, glyph(given, 32, 34, 34, INK), small, badge, PAPER))


def book_icon(c, glyph_path):
    light, main, dark = grade(c)
    s = outline()
    stitches = "".join('<circle cx="17" cy="%d" r="1.4" fill="%s"/>' % (y, PAPER) for y in (14, 26, 38, 50))
    return svg('<rect x="14" y="7" width="38" height="50" rx="2" fill="#f7eedc"%s/>'
               '<rect x="12" y="6" width="38" height="50" rx="2" fill="%s"%s/>%s'
               '<rect x="29" y="11" width="15" height="38" fill="%s" stroke="%s" stroke-width="1.2"/>%s'
               % (s, "#33415e" if c != "r" else "#5e2a24", s, stitches, PAPER, main, glyph(glyph_path, 13, 36.5, 22, INK)))


def star_icon():
    return svg('<path d="M32 4 L40 23 L60 24 L44 37 L50 58 L32 46 L14 58 L20 37 L4 24 L24 23 Z" fill="%s"%s/>'
               % (GOLD, outline(2.6)))


def ui_icon(kind):
    if kind == "coin":
        return svg(coin())
    if kind == "star":
        return star_icon()
    p = palette(GOLD)
    if kind == "shard":
        return svg(shard(p, "#e04a3c"))
    if kind == "stone-purple":
        return svg(gem(p, "#a35fd0", "#ead0ff"))
    return svg(gem(p, "#4a8fd8", "#c4ddff"))


def emblem(path):
    light, main, dark = grade("wgbpor"[stable(path, 6)])
    return svg('<path d="M32 4 L60 32 L32 60 L4 32 Z" fill="%s" stroke="%s" stroke-width="3"/>'
               '<circle cx="32" cy="32" r="9" fill="%s"/>' % (main, dark, light))


# ------------------------------------------------------------------ fight effects

def burst(colour, core, points=10, inner=10, outer=28):
    import math
    pts = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.pi * i / points
        pts.append("%.1f %.1f" % (32 + r * math.sin(a), 32 - r * math.cos(a)))
    return ('<path d="M%s Z" fill="%s" opacity=".9"/><circle cx="32" cy="32" r="%d" fill="%s"/>'
            % (" L".join(pts), colour, inner - 2, core))


def slash(colour, count):
    arcs = "".join('<path d="M%d %d Q32 %d %d %d" fill="none" stroke="%s" stroke-width="%d" stroke-linecap="round"/>'
                   % (8, 50 - 10 * i, 24 - 10 * i, 56, 12 - 10 * i + 30, colour, 5 - i)
                   for i in range(count))
    return arcs


EFFECTS = {
    "slash": lambda: slash("#fff4c2", 3) + '<path d="M10 52 L54 12" stroke="#fff" stroke-width="2"/>',
    "flurry": lambda: "".join('<path d="M%d %d l30 -18" stroke="%s" stroke-width="3" stroke-linecap="round"/>'
                              % (8 + 4 * i, 30 + 7 * (i % 4) - 4 * (i // 4), "#ffe9a0" if i % 2 else "#ffffff")
                              for i in range(8)),
    "frost": lambda: "".join('<g transform="rotate(%d 32 32)"><path d="M32 6 L32 58 M26 12 L32 18 L38 12 M26 52 L32 46 '
                             'L38 52" fill="none" stroke="#bfeaff" stroke-width="3.2" stroke-linecap="round"/></g>' % a
                             for a in (0, 60, 120)) + '<circle cx="32" cy="32" r="5" fill="#fff"/>',
    "fire": lambda: ('<path d="M32 4 Q46 20 44 34 Q52 28 50 20 Q60 34 54 46 Q48 60 32 60 Q14 60 10 46 Q6 34 16 24 '
                     'Q16 34 22 36 Q18 18 32 4 Z" fill="#f06a2a"/><path d="M32 26 Q42 38 40 48 Q38 56 32 56 Q24 56 '
                     '24 48 Q24 38 32 26 Z" fill="#ffd23a"/>'),
    "daze": lambda: ('<path d="M32 32 m-4 0 a4 4 0 1 1 8 0 a8 8 0 1 1 -16 0 a12 12 0 1 1 24 0 a16 16 0 1 1 -32 0" '
                     'fill="none" stroke="#ffe066" stroke-width="3"/>' + "".join(
                         '<path d="M%d %d l2 5 l5 0 l-4 3 l2 5 l-5 -3 l-5 3 l2 -5 l-4 -3 l5 0 Z" fill="#fff27a" '
                         'stroke="%s" stroke-width="1"/>' % (x, y, INK) for x, y in ((12, 6), (46, 8), (52, 40)))),
    "bind": lambda: "".join('<ellipse cx="%d" cy="%d" rx="8" ry="5" fill="none" stroke="#c8b48a" stroke-width="3.4" '
                            'transform="rotate(-35 %d %d)"/>' % (12 + 10 * i, 50 - 9 * i, 12 + 10 * i, 50 - 9 * i)
                            for i in range(5)),
    "drain": lambda: ('<path d="M32 32 m0 -20 a20 20 0 1 1 -20 20" fill="none" stroke="#c0283a" stroke-width="4" '
                      'stroke-linecap="round"/>' + "".join(
                          '<path d="M%d %d q5 8 0 11 q-5 -3 0 -11 Z" fill="#e0304a"/>' % (x, y)
                          for x, y in ((32, 20), (22, 34), (42, 36)))),
    "atkUp": lambda: ('<path d="M32 6 L50 28 L40 28 L40 56 L24 56 L24 28 L14 28 Z" fill="#e84a3a" stroke="#fff3c0" '
                      'stroke-width="2.4"/>'),
    "defUp": lambda: ('<path d="M32 6 L52 14 Q52 44 32 58 Q12 44 12 14 Z" fill="#3f7fd0" stroke="#dff0ff" '
                      'stroke-width="2.4"/><path d="M32 18 L42 30 L36 30 L36 44 L28 44 L28 30 L22 30 Z" fill="#fff"/>'),
    "atkDown": lambda: ('<path d="M32 58 L50 36 L40 36 L40 8 L24 8 L24 36 L14 36 Z" fill="#8a4ac0" stroke="#f0e0ff" '
                        'stroke-width="2.4"/>'),
    "defDown": lambda: ('<path d="M32 6 L52 14 Q52 44 32 58 Q12 44 12 14 Z" fill="#6f6a64" stroke="#e0dbd0" '
                        'stroke-width="2.4"/><path d="M34 8 L28 26 L38 32 L30 56" fill="none" stroke="#fff" '
                        'stroke-width="3"/>'),
    "pierce": lambda: ('<path d="M2 32 L48 32" stroke="#fff4c2" stroke-width="4" stroke-linecap="round"/>'
                       '<path d="M62 32 L46 24 L49 32 L46 40 Z" fill="#fff"/><path d="M6 24 L30 24 M6 40 L30 40" '
                       'stroke="#ffe9a0" stroke-width="2" stroke-linecap="round"/>'),
    "heal": lambda: ('<circle cx="32" cy="32" r="26" fill="#9ef0a8" opacity=".45"/><path d="M26 12 L38 12 L38 26 '
                     'L52 26 L52 38 L38 38 L38 52 L26 52 L26 38 L12 38 L12 26 L26 26 Z" fill="#3cc45a" '
                     'stroke="#f0fff0" stroke-width="2.4"/>'),
}


def effect_kind(row):
    if row is None:
        return "heal"
    if row.get("frozen"):
        return "frost"
    if row.get("burn"):
        return "fire"
    if row.get("dizzy"):
        return "daze"
    if row.get("block"):
        return "bind"
    if row.get("blood"):
        return "drain"
    buff = row.get("buff", "n")
    if buff in EFFECTS:
        if buff == "defDown" and str(row.get("index", "")).startswith("Pierce"):
            return "pierce"
        return buff
    return "flurry" if int(row.get("damageCount", 1) or 1) > 1 else "slash"


def skill_effect(row, name):
    return svg(EFFECTS[effect_kind(row)]())


def hit_effect(name):
    return svg(burst("#ffcf4a", "#fff8e0"))


# ------------------------------------------------------------------ backdrops (CSS, 360 x 640)

def backdrops():
    hills = ('<path d="M0 430 Q60 360 120 400 Q180 330 250 390 Q300 350 360 380 L360 640 L0 640 Z" fill="%s"/>'
             '<path d="M0 480 Q90 430 170 470 Q250 420 360 460 L360 640 L0 640 Z" fill="%s"/>')
    sky = ('<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
           '<stop offset="1" stop-color="%s"/></linearGradient></defs><rect width="360" height="640" fill="url(#s)"/>')
    wall = ('<path d="M20 520 L20 470 %s L340 470 L340 520 Z" fill="#8a7458" stroke="%s" stroke-width="2"/>'
            '<path d="M150 520 L150 490 Q180 462 210 490 L210 520 Z" fill="#3b3024"/>'
            '<path d="M130 470 L130 440 L230 440 L230 470 M120 440 L180 412 L240 440 Z" fill="#a0392c" stroke="%s" '
            'stroke-width="2"/>') % ("".join("L%d 470 L%d 462 L%d 462 L%d 470 " % (x, x, x + 10, x + 10)
                                            for x in range(30, 330, 20)), INK, INK)
    town = svg(sky % ("#f6e7c4", "#e9d3a4") + '<circle cx="280" cy="120" r="42" fill="#f7c45a" opacity=".7"/>'
               + hills % ("#c8b48a", "#a99569") + wall
               + '<rect y="520" width="360" height="120" fill="#c9b27f"/>', 360, 640,
               ' preserveAspectRatio="xMidYMid slice"')
    fight = svg(sky % ("#2b2233", "#6b3b2a") + '<circle cx="300" cy="70" r="22" fill="#e8c35a" opacity=".3"/>'
                + hills % ("#3a2c24", "#2a211b")
                + "".join('<path d="M%d 470 L%d 380 L%d 392 L%d 404 L%d 404" fill="none" stroke="#1d1611" '
                          'stroke-width="3"/><path d="M%d 382 L%d 392 L%d 402 Z" fill="#8f2a1f"/>'
                          % (x, x, x + 22, x, x, x, x + 22, x) for x in (40, 300))
                + '<rect y="560" width="360" height="80" fill="#241c16"/>', 360, 640,
                ' preserveAspectRatio="xMidYMid slice"')
    loading = svg(sky % ("#1f1a14", "#4a3a28") + '<circle cx="180" cy="230" r="70" fill="#c8963e" opacity=".5"/>'
                  + hills % ("#2f261d", "#1f1a14") + wall.replace("#8a7458", "#3b3024"), 360, 640,
                  ' preserveAspectRatio="xMidYMid slice"')
    paper = svg('<rect width="64" height="64" fill="#fbf6ea"/>' + "".join(
        '<path d="M0 %d Q16 %d 32 %d T64 %d" fill="none" stroke="#e9dcc0" stroke-width="1" opacity=".6"/>'
        % (y, y - 2, y, y) for y in range(6, 64, 12)))
    p = palette("#b8322a", metal="#e6ebf0")
    crest = svg('<circle cx="32" cy="32" r="30" fill="#3b3024" stroke="%s" stroke-width="2.5"/>'
                '<circle cx="32" cy="32" r="26" fill="none" stroke="%s" stroke-width="1" opacity=".7"/>'
                '<g transform="translate(32 32) scale(.8) translate(-32 -32)">%s'
                '<g transform="matrix(-1 0 0 1 64 0)">%s</g></g>' % (GOLD, GOLD, sword(p), spear(p)))
    return {"town": town, "fight": fight, "loading": loading, "paper": paper, "crest": crest}


# ------------------------------------------------------------------ town features

def gate(p):
    s = p["stroke"]
    bars = "".join('<path d="M%d 30 L%d 56" stroke="%s" stroke-width="2"/>' % (x, x, INK) for x in (24, 32, 40))
    return ('<path d="M8 56 L8 18 L14 12 L50 12 L56 18 L56 56 Z" fill="#8a7458"%s/>'
            '<path d="M18 56 L18 34 Q32 18 46 34 L46 56 Z" fill="#2a211b"%s/>%s'
            '<path d="M18 44 L46 44" stroke="%s" stroke-width="2"/>' % (s, s, bars, INK))


def pagoda(p):
    s = p["stroke"]
    tiers = ""
    for i, (y, w) in enumerate(((12, 14), (26, 20), (40, 26))):
        tiers += ('<path d="M%d %d L%d %d L%d %d L%d %d Z" fill="#a0392c"%s/>'
                  '<rect x="%d" y="%d" width="%d" height="8" fill="#e9dcc0"%s/>'
                  % (32 - w - 4, y + 6, 32, y - 2, 32 + w + 4, y + 6, 32, y + 4, s, 32 - w + 6, y + 6, 2 * w - 12, s))
    return '<path d="M32 2 L32 10" stroke="%s" stroke-width="2.4"/>%s<rect x="14" y="54" width="36" height="6" fill="#8a7458"%s/>' % (INK, tiers, s)


def medal(p):
    s = p["stroke"]
    return ('<path d="M20 4 L30 30 L36 28 L28 4 Z M44 4 L34 30 L28 28 L36 4 Z" fill="#b8322a"%s/>'
            '<circle cx="32" cy="42" r="16" fill="%s"%s/>'
            '<path d="M32 32 L35 39 L42 39 L36.5 43.5 L38.5 51 L32 46.5 L25.5 51 L27.5 43.5 L22 39 L29 39 Z" fill="#fff8e6"/>'
            % (s, GOLD, s))


def anvil(p):
    s = p["stroke"]
    return ('<path d="M6 30 L44 30 Q56 30 58 22 L58 34 Q50 40 42 40 L40 48 L48 56 L16 56 L24 48 L22 40 Q10 40 6 30 Z" fill="#5b5f66"%s/>'
            '<g transform="rotate(-35 34 18)"><rect x="22" y="8" width="22" height="10" rx="2" fill="#8e9aa6"%s/>'
            '<rect x="31" y="18" width="4" height="18" rx="1.5" fill="#8a5a2e"%s/></g>' % (s, s, s))


def banner(p):
    s = p["stroke"]
    return ('<rect x="14" y="4" width="4" height="56" rx="1.5" fill="#8a5a2e"%s/>'
            '<path d="M18 8 L54 8 L46 20 L54 32 L18 32 Z" fill="#b8322a"%s/>'
            '<circle cx="32" cy="20" r="6" fill="%s"/>' % (s, s, GOLD))


def gift(p):
    s = p["stroke"]
    return ('<rect x="10" y="26" width="44" height="30" rx="2" fill="#b8322a"%s/>'
            '<rect x="6" y="18" width="52" height="10" rx="2" fill="#d04a3a"%s/>'
            '<path d="M32 18 L32 56" stroke="%s" stroke-width="6"/>'
            '<path d="M32 18 Q18 4 16 14 Q16 20 32 18 Q46 4 48 14 Q48 20 32 18 Z" fill="%s"%s/>'
            % (s, s, GOLD, GOLD, s))


def scroll(p):
    s = p["stroke"]
    lines = "".join('<path d="M20 %d L44 %d" stroke="%s" stroke-width="2" opacity=".6"/>' % (y, y, INK) for y in (22, 30, 38, 46))
    return ('<rect x="14" y="12" width="36" height="40" fill="%s"%s/>%s'
            '<rect x="10" y="6" width="44" height="8" rx="4" fill="#8a5a2e"%s/>'
            '<rect x="10" y="50" width="44" height="8" rx="4" fill="#8a5a2e"%s/>' % (PAPER, s, lines, s, s))


def lantern(p):
    s = p["stroke"]
    return ('<path d="M32 2 L32 10" stroke="%s" stroke-width="2.4"/>'
            '<rect x="22" y="8" width="20" height="6" rx="2" fill="%s"%s/>'
            '<ellipse cx="32" cy="32" rx="18" ry="19" fill="#e04a3c"%s/>'
            '<path d="M32 13 L32 51 M22 16 Q16 32 22 48 M42 16 Q48 32 42 48" fill="none" stroke="%s" stroke-width="1.4" opacity=".6"/>'
            '<rect x="22" y="50" width="20" height="6" rx="2" fill="%s"%s/>'
            '<path d="M28 56 L28 62 M32 56 L32 63 M36 56 L36 62" stroke="%s" stroke-width="2"/>'
            % (INK, GOLD, s, s, INK, GOLD, s, GOLD))


def dots(p):
    s = p["stroke"]
    return ('<circle cx="32" cy="32" r="26" fill="%s"%s/>' % (PAPER, s)
            + "".join('<circle cx="%d" cy="32" r="5" fill="%s"/>' % (x, INK) for x in (19, 32, 45)))


def plain_book(p):
    s = p["stroke"]
    stitches = "".join('<circle cx="17" cy="%d" r="1.4" fill="%s"/>' % (y, PAPER) for y in (14, 26, 38, 50))
    return ('<rect x="12" y="6" width="38" height="50" rx="2" fill="#33415e"%s/>%s'
            '<rect x="29" y="11" width="15" height="38" fill="%s" stroke="%s" stroke-width="1.2"/>'
            % (s, stitches, PAPER, GOLD))


def crossed(p, first, second):
    return '%s<g transform="matrix(-1 0 0 1 64 0)">%s</g>' % (first(p), second(p))


# Town feature buttons, by the name after "Feature" in "Sprites/Uis/Feature<Name>".
FEATURES = {
    "Adventure": lambda p: crossed(p, sword, spear),
    "Dungeon": gate,
    "Tower": pagoda,
    "Shop": lambda p: sack(p, "#c9a36a", GOLD),
    "Ah": medal,
    "Smithy": anvil,
    "Mount": lambda p: horse(p, "#9a5a2b"),
    "Manual": plain_book,
    "Chest": lambda p: chest(p, "#8a5a2e"),
    "Expedition": banner,
    "Pk": lambda p: crossed(p, blade, blade),
    "LevelGift": gift,
    "Notice": scroll,
    "Tip": lantern,
    "More": dots,
}


def feature_icon(name):
    draw = FEATURES.get(name)
    if draw is None:
        return emblem("Sprites/Uis/Feature" + name)
    return svg(draw(palette("#b8322a", metal="#e6ebf0")))
