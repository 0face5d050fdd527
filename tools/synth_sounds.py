#!/usr/bin/env python3
"""Synthesises the game's sound effects as short 16-bit mono WAV files.

    python3 tools/synth_sounds.py [content/sounds]

Every effect is a few tones or noise bursts with an envelope, so the game ships no recorded
audio. Each WAV gets a clip asset (<name>.json) beside it. Runs are deterministic.
"""
import json
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def tone(freq, seconds, *, shape="sine", decay=6.0, attack=0.005, slide=0.0, volume=0.6):
    n = int(seconds * RATE)
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1.0 + slide * t / seconds)
        phase += 2 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "square":
            v = 1.0 if math.sin(phase) >= 0 else -1.0
        elif shape == "saw":
            v = 2.0 * ((phase / (2 * math.pi)) % 1.0) - 1.0
        else:
            raise ValueError(shape)
        env = min(1.0, t / attack) * math.exp(-decay * t)
        out.append(v * env * volume)
    return out


def noise(seconds, *, decay=8.0, volume=0.6, seed=1, lowpass=0.3):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out, last = [], 0.0
    for i in range(n):
        t = i / RATE
        last += lowpass * (rng.uniform(-1, 1) - last)
        out.append(last * math.exp(-decay * t) * volume * 2.0)
    return out


def seq(*parts, gap=0.0):
    out = []
    for p in parts:
        out += p + [0.0] * int(gap * RATE)
    return out


def mix(*parts):
    n = max(len(p) for p in parts)
    return [sum(p[i] for p in parts if i < len(p)) for i in range(n)]


def music_loop():
    """A calm 38.4 s loop (16 bars at 100 beats a minute): bass, a plucked arpeggio and a tune
    that changes every four bars. Every note is laid onto a ring the length of the loop, so a
    tail that rings past the end sounds at the start and the loop has no seam."""
    beat = 0.6
    bars = 16
    length = int(bars * 4 * beat * RATE)
    ring = [0.0] * length

    def note(freq, start_beat, beats, *, shape="sine", decay=3.0, volume=0.2, attack=0.02):
        start = int(start_beat * beat * RATE)
        for i, v in enumerate(tone(freq, beats * beat, shape=shape, decay=decay, attack=attack, volume=volume)):
            ring[(start + i) % length] += v

    def hz(semitones_from_a4):
        return 440.0 * 2 ** (semitones_from_a4 / 12)

    # C, A minor, F, G: root and chord tones as semitones from A4.
    chords = [(-9, [-9, -5, -2]), (-12, [-12, -9, -5]), (-16, [-16, -12, -9]), (-14, [-14, -10, -7])]
    tunes = [
        [3, 7, 10, 7, 3, 0, 3, -2],
        [10, 8, 7, 3, 7, 10, 12, 10],
        [3, 5, 7, 10, 12, 10, 7, 5],
        [7, 3, 0, -2, 0, 3, 7, 3],
    ]
    for bar in range(bars):
        root, tones = chords[bar % 4]
        start = bar * 4
        note(hz(root - 12), start, 2, decay=1.2, volume=0.28)
        note(hz(root - 12), start + 2, 2, decay=1.2, volume=0.22)
        for step in range(8):
            note(hz(tones[step % 3] + (12 if step % 4 == 3 else 0)), start + step * 0.5, 1.0, decay=5.0, volume=0.09)
        tune = tunes[(bar // 4) % 4]
        if bar % 2 == 1:
            continue  # the tune breathes every other bar
        for step, semitone in enumerate(tune):
            note(hz(semitone), start + step, 1.2, shape="sine", decay=2.5, volume=0.12, attack=0.03)
    return ring


EFFECTS = {
    "add_tower": lambda: mix(tone(220, 0.18, decay=14), noise(0.08, decay=40, volume=0.3)),
    "merge_tower": lambda: seq(tone(440, 0.08, decay=10), tone(660, 0.08, decay=10), tone(880, 0.2, decay=8)),
    "hit_tower": lambda: mix(noise(0.15, decay=25, seed=2), tone(120, 0.15, decay=20, volume=0.4)),
    "lightning_fire": lambda: noise(0.4, decay=6, seed=3, lowpass=0.9),
    "sword": lambda: noise(0.2, decay=18, seed=4, lowpass=0.8),
    "tap": lambda: tone(1200, 0.05, decay=60, volume=0.4),
    "win": lambda: seq(*(tone(f, 0.14, shape="square", decay=5, volume=0.25) for f in (523, 659, 784, 1047))),
    "level_fail": lambda: seq(*(tone(f, 0.22, shape="saw", decay=4, volume=0.25) for f in (392, 330, 262))),
    "buy_tower": lambda: seq(tone(988, 0.06, decay=20), tone(1319, 0.18, decay=12)),
    "princess_death_1": lambda: tone(660, 0.6, slide=-0.6, decay=3, volume=0.5),
    "princess_death_2": lambda: tone(587, 0.7, slide=-0.5, shape="saw", decay=3, volume=0.3),
    "enemy_death_1": lambda: tone(200, 0.3, slide=-0.5, shape="square", decay=8, volume=0.3),
    "enemy_death_2": lambda: tone(160, 0.35, slide=-0.4, shape="saw", decay=7, volume=0.3),
    "level_win_alt": lambda: seq(tone(784, 0.12), tone(1047, 0.3, decay=4)),
    "level_fail_alt": lambda: seq(tone(330, 0.2), tone(247, 0.4, decay=3)),
    "coin_1": lambda: seq(tone(1568, 0.05, decay=30), tone(2093, 0.12, decay=20)),
    "coin_2": lambda: seq(tone(1397, 0.05, decay=30), tone(1865, 0.12, decay=20)),
    "bonus_1": lambda: seq(*(tone(f, 0.06, decay=20) for f in (1047, 1319, 1568, 2093))),
    "bonus_2": lambda: seq(*(tone(f, 0.06, decay=20) for f in (880, 1109, 1319, 1760))),
    "button": lambda: tone(800, 0.06, shape="square", decay=50, volume=0.25),
    "refusal": lambda: seq(tone(330, 0.07, decay=25, volume=0.3), tone(247, 0.12, decay=18, volume=0.3)),
    "gem": lambda: mix(tone(2637, 0.25, decay=10, volume=0.3), tone(1760, 0.25, decay=12, volume=0.3)),
    "human_kill_1": lambda: mix(noise(0.2, decay=15, seed=5), tone(150, 0.2, slide=-0.5, decay=10, volume=0.4)),
    "human_kill_2": lambda: mix(noise(0.25, decay=12, seed=6), tone(110, 0.25, slide=-0.5, decay=9, volume=0.4)),
    "selection": lambda: seq(tone(660, 0.05, decay=30), tone(990, 0.08, decay=25)),
    "hit": lambda: noise(0.1, decay=35, seed=7),
    "music_loop": music_loop,
    "background": lambda: seq(*(tone(f, 0.3, decay=2, volume=0.2) for f in (262, 330, 392, 330, 294, 349, 440, 349))),
    "achievement": lambda: seq(*(tone(f, 0.1, shape="square", decay=6, volume=0.2) for f in (784, 988, 1175, 1568))),
    "cannon_fire": lambda: mix(noise(0.35, decay=10, seed=8, lowpass=0.15, volume=0.9), tone(70, 0.3, decay=10)),
    "cannon_explosion": lambda: mix(noise(0.6, decay=6, seed=9, lowpass=0.1, volume=1.0), tone(50, 0.5, decay=6)),
}


def write_wav(path, samples):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1, min(1, s * scale)) * 32767)) for s in samples))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "content", "sounds")
    os.makedirs(folder, exist_ok=True)
    for name, make in EFFECTS.items():
        samples = make()
        write_wav(os.path.join(folder, name + ".wav"), samples)
        asset = {"asset": "AudioClip", "fields": {"file": "sounds/" + name + ".wav"}}
        with open(os.path.join(folder, name + ".json"), "w") as f:
            json.dump(asset, f, indent=2)
            f.write("\n")
    print(f"wrote {len(EFFECTS)} effects to {folder}")


if __name__ == "__main__":
    main()
