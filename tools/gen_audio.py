#!/usr/bin/env python3
"""Composes the game's music and sound effects and encodes them as Ogg Vorbis.

Usage: gen_audio.py <repo> <out-web-dir>

Writes <out>/audio/Musics/<name>.ogg and <out>/audio/Effects/<name>.ogg for every clip the game
plays: the names in PlayMusic("...") / PlayEffect("...") calls under game/, and the clips the rules
name outright (RULE_CLIPS). Every sound is synthesised here (plucked strings, bells, drums, noise);
nothing is sampled. A clip is encoded again only when its recipe or this script changed.
"""
import hashlib
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 22050
RULE_CLIPS = {"Musics": ["bg"], "Effects": ["Button", "Success", "Decompose", "Win", "Lost"]}


class Noise:
    """A small fixed-seed generator, so every build makes the same samples."""

    def __init__(self, seed):
        self.x = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.x
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.x = x
        return x / 2147483648.0 - 1.0


def buffer(seconds):
    return [0.0] * int(seconds * RATE)


def mix(buf, start, samples, gain=1.0):
    i0 = int(start * RATE)
    n = min(len(samples), len(buf) - i0)
    for i in range(max(0, n)):
        buf[i0 + i] += samples[i] * gain


def midi(n):
    return 440.0 * 2 ** ((n - 69) / 12.0)


def pluck(freq, seconds, seed, damping=0.996, bright=0.5):
    """A plucked string (Karplus-Strong): a burst of noise through a delay line that loses highs."""
    period = max(2, int(RATE / freq))
    rnd = Noise(seed)
    line = [rnd.next() * 0.5 for _ in range(period)]
    out = []
    prev = 0.0
    for i in range(int(seconds * RATE)):
        v = line[i % period]
        nxt = line[(i + 1) % period]
        line[i % period] = damping * (bright * v + (1 - bright) * nxt) if i > period else damping * 0.5 * (v + nxt)
        prev = 0.7 * prev + 0.3 * v
        out.append(prev)
    return out


def tone(freq, seconds, decay, partials=((1, 1.0),), attack=0.004):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        env = min(1.0, t / attack) * math.exp(-t / decay)
        out.append(env * sum(a * math.sin(2 * math.pi * freq * k * t) for k, a in partials))
    return out


def bell(freq, seconds):
    return tone(freq, seconds, 0.35, ((1, 1.0), (2.76, 0.35), (5.4, 0.12)))


def gong(freq, seconds):
    return tone(freq, seconds, 0.9, ((1, 1.0), (1.47, 0.5), (2.09, 0.35), (2.56, 0.2), (3.3, 0.12)), attack=0.01)


def drum(seconds, freq=90.0, seed=7):
    rnd = Noise(seed)
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        f = freq * (1 + 1.5 * math.exp(-t / 0.02))
        out.append(math.exp(-t / 0.12) * math.sin(2 * math.pi * f * t) + 0.25 * math.exp(-t / 0.015) * rnd.next())
    return out


def noise_burst(seconds, decay, seed, smooth=0.6):
    rnd = Noise(seed)
    out, prev = [], 0.0
    for i in range(int(seconds * RATE)):
        prev = smooth * prev + (1 - smooth) * rnd.next()
        out.append(prev * math.exp(-i / RATE / decay))
    return out


# ------------------------------------------------------------------ recipes

# The town theme: eight bars of 4/4 at 96 beats a minute on a D pentatonic scale, a plucked
# melody over a bowed-sounding drone and a frame drum; it ends where it began, so it loops.
THEME = [  # (beat, midi note, beats)
    (0, 74, 1), (1, 76, 1), (2, 78, 2), (4, 81, 1.5), (5.5, 78, 0.5), (6, 76, 2),
    (8, 74, 1), (9, 71, 1), (10, 74, 1), (11, 76, 1), (12, 78, 3),
    (16, 81, 1), (17, 83, 1), (18, 81, 1), (19, 78, 1), (20, 76, 2), (22, 78, 2),
    (24, 81, 1), (25, 78, 1), (26, 76, 1), (27, 71, 1), (28, 74, 3),
]
BASS = [(0, 50), (4, 57), (8, 55), (12, 50), (16, 54), (20, 55), (24, 57), (28, 50)]


def music_bg():
    beat = 60.0 / 96
    length = 32 * beat
    buf = buffer(length)
    for i, (b, n, d) in enumerate(THEME):
        mix(buf, b * beat, pluck(midi(n), min(d * beat + 0.6, length - b * beat), 100 + i), 0.55)
        if d >= 2:  # a soft octave answer on long notes
            mix(buf, (b + 1) * beat, pluck(midi(n - 12), min(beat * 1.2, length - (b + 1) * beat), 300 + i), 0.25)
    for i, (b, n) in enumerate(BASS):
        mix(buf, b * beat, tone(midi(n), 4 * beat, 1.6, ((1, 1.0), (2, 0.3), (3, 0.1)), attack=0.08), 0.22)
    for k in range(32):
        if k % 4 in (0, 2):
            mix(buf, k * beat, drum(0.4, 80 if k % 4 == 0 else 120, 11 + k), 0.35 if k % 4 == 0 else 0.2)
    return buf


def fx_button():
    buf = buffer(0.09)
    mix(buf, 0, tone(1250, 0.09, 0.018, ((1, 1.0), (2.3, 0.3))), 0.8)
    mix(buf, 0, noise_burst(0.02, 0.004, 3), 0.3)
    return buf


def fx_success():
    buf = buffer(0.9)
    for i, n in enumerate((81, 85, 88)):
        mix(buf, i * 0.09, bell(midi(n), 0.9 - i * 0.09), 0.5)
    return buf


def fx_decompose():
    buf = buffer(0.5)
    mix(buf, 0, noise_burst(0.5, 0.09, 5, 0.3), 0.8)
    sweep = []
    for i in range(int(0.35 * RATE)):
        t = i / RATE
        sweep.append(math.exp(-t / 0.1) * math.sin(2 * math.pi * (200 - 380 * t) * t))
    mix(buf, 0, sweep, 0.7)
    mix(buf, 0.12, noise_burst(0.3, 0.06, 9, 0.5), 0.4)
    return buf


def fx_win():
    buf = buffer(2.2)
    mix(buf, 0, gong(110, 2.2), 0.5)
    for i, n in enumerate((62, 66, 69, 74, 78)):
        mix(buf, 0.25 + i * 0.12, pluck(midi(n), 2.2 - 0.25 - i * 0.12, 40 + i), 0.5)
    return buf


def fx_lost():
    buf = buffer(1.8)
    mix(buf, 0, tone(midi(40), 1.8, 0.9, ((1, 1.0), (2, 0.25)), attack=0.05), 0.3)
    for i, n in enumerate((64, 62, 59)):
        mix(buf, i * 0.35, pluck(midi(n), 1.8 - i * 0.35, 60 + i, damping=0.993), 0.6)
    return buf


def fx_chime(name):
    seed = int(hashlib.md5(name.encode()).hexdigest()[:6], 16)
    buf = buffer(0.6)
    mix(buf, 0, bell(midi(72 + seed % 12), 0.6), 0.6)
    return buf


RECIPES = {("Musics", "bg"): music_bg, ("Effects", "Button"): fx_button, ("Effects", "Success"): fx_success,
           ("Effects", "Decompose"): fx_decompose, ("Effects", "Win"): fx_win, ("Effects", "Lost"): fx_lost}


def recipe(folder, name):
    return RECIPES.get((folder, name)) or (lambda: fx_chime(name))


# ------------------------------------------------------------------ the clip list and encoding

CALL = re.compile(r'Play(Music|Effect)\("(\w+)"')


def clip_names(repo):
    names = {k: set(v) for k, v in RULE_CLIPS.items()}
    for root, _, files in os.walk(os.path.join(repo, "game")):
        for f in files:
            if f.endswith((".cpp", ".h")):
                for kind, name in CALL.findall(open(os.path.join(root, f), encoding="utf-8").read()):
                    names["Musics" if kind == "Music" else "Effects"].add(name)
    return names


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    k = 0.85 / peak
    # Fade the last few milliseconds so that no clip ends on a click.
    fade = min(len(samples), int(0.01 * RATE))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        frames = bytearray()
        n = len(samples)
        for i, s in enumerate(samples):
            g = k * (min(1.0, (n - i) / fade) if fade else 1.0)
            frames += struct.pack("<h", int(max(-1.0, min(1.0, s * g)) * 32767))
        w.writeframes(bytes(frames))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gen_audio.py <repo> <out-web-dir>")
    repo, out = sys.argv[1], os.path.join(sys.argv[2], "audio")
    script = hashlib.sha256(open(os.path.abspath(__file__), "rb").read()).hexdigest()
    manifest_path = os.path.join(out, ".manifest.json")
    try:
        manifest = json.load(open(manifest_path))
    except (OSError, ValueError):
        manifest = {}
    made, kept = 0, 0
    wanted = set()
    for folder, names in sorted(clip_names(repo).items()):
        for name in sorted(names):
            rel = "%s/%s.ogg" % (folder, name)
            target = os.path.join(out, rel)
            wanted.add(rel)
            if manifest.get(rel) == script and os.path.exists(target):
                kept += 1
                continue
            os.makedirs(os.path.dirname(target), exist_ok=True)
            with tempfile.TemporaryDirectory() as tmp:
                wav = os.path.join(tmp, "clip.wav")
                write_wav(wav, recipe(folder, name)())
                serial = int(hashlib.md5(rel.encode()).hexdigest()[:7], 16)
                subprocess.run(["oggenc", "-Q", "-q", "3", "-s", str(serial), "-o", target + ".tmp", wav], check=True)
                os.replace(target + ".tmp", target)
            manifest[rel] = script
            made += 1
    for folder in RULE_CLIPS:
        base = os.path.join(out, folder)
        for f in os.listdir(base) if os.path.isdir(base) else []:
            if "%s/%s" % (folder, f) not in wanted:
                os.remove(os.path.join(base, f))
                manifest.pop("%s/%s" % (folder, f), None)
    with open(manifest_path + ".tmp", "w") as f:
        json.dump(manifest, f, sort_keys=True, indent=0)
    os.replace(manifest_path + ".tmp", manifest_path)
    print("audio: %d clips (%d encoded, %d unchanged)" % (len(wanted), made, kept))


if __name__ == "__main__":
    main()
