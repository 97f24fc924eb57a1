#!/usr/bin/env python3
"""Writes the menu's sounds and the two music loops: UI/Click, UI/CrateOpen and UI/Coin, and
Music/MenuTheme and Music/MatchTheme under assets/sounds, as 16-bit mono WAV files made from simple
waveforms and seeded noise (nothing is downloaded). The themes loop without a seam: every note that
rings past the end of the loop is folded back onto its start. The output is small and checked in; run
this again only to change the sounds:   tools/synth_ui_sounds.py [assets folder]
"""

import math
import random
import sys
from pathlib import Path

from synth_wav import RATE, TAU, write_wav

def note_hz(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12)


def envelope(t, length, attack, release):
    """Linear attack, exponential-ish body, linear release over the last `release` seconds."""
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def triangle(phase):
    x = (phase / TAU) % 1.0
    return 4 * x - 1 if x < 0.5 else 3 - 4 * x


def soft_square(phase, harmonics=5):
    """A band-limited square: odd harmonics only, so the low notes do not alias."""
    return sum(math.sin(phase * k) / k for k in range(1, 2 * harmonics, 2)) * 0.8


class Loop:
    """A circular sample buffer: what is written past the end wraps to the start."""

    def __init__(self, seconds):
        self.n = int(RATE * seconds)
        self.buf = [0.0] * self.n

    def add(self, start_s, samples, gain=1.0):
        i0 = int(start_s * RATE)
        n = self.n
        buf = self.buf
        for j, s in enumerate(samples):
            buf[(i0 + j) % n] += gain * s


def tone(freq, length, wave_fn, attack=0.01, release=0.05, decay=0.0, vibrato=0.0):
    n = int(RATE * (length + release))
    out = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(TAU * 5.5 * t)) if vibrato else freq
        phase += TAU * f / RATE
        amp = envelope(t, length + release, attack, release) * math.exp(-decay * t)
        out.append(wave_fn(phase) * amp)
    return out


def pad(freqs, length, attack=0.25, release=0.3):
    """A soft chord: two slightly detuned sines per note, slow swell."""
    n = int(RATE * (length + release))
    out = [0.0] * n
    for f in freqs:
        for detune in (0.997, 1.003):
            step = TAU * f * detune / RATE
            for i in range(n):
                t = i / RATE
                out[i] += math.sin(step * i) * envelope(t, length + release, attack, release)
    return [s / (2 * len(freqs)) for s in out]


def kick(length=0.28):
    out, phase = [], 0.0
    for i in range(int(RATE * length)):
        t = i / RATE
        freq = 48 + 110 * math.exp(-t * 30)
        phase += TAU * freq / RATE
        out.append(math.sin(phase) * math.exp(-t * 11))
    return out


def snare(rng, length=0.18):
    out, phase = [], 0.0
    for i in range(int(RATE * length)):
        t = i / RATE
        phase += TAU * 185 / RATE
        body = 0.5 * math.sin(phase) * math.exp(-t * 30)
        out.append(body + rng.uniform(-1, 1) * math.exp(-t * 22))
    return out


def hat(rng, length=0.05):
    out, prev = [], 0.0
    for i in range(int(RATE * length)):
        t = i / RATE
        white = rng.uniform(-1, 1)
        out.append((white - prev) * math.exp(-t * 90))  # a first difference keeps the hiss
        prev = white
    return out


# --- UI sounds ------------------------------------------------------------------------------------


def click(rng):
    """A short, dry tick: a bright blip over a few milliseconds of hiss."""
    n = int(RATE * 0.045)
    out, prev = [], 0.0
    for i in range(n):
        t = i / RATE
        white = rng.uniform(-1, 1)
        hiss = (white - prev) * math.exp(-t * 400)
        prev = white
        blip = math.sin(TAU * 1750 * t) * math.exp(-t * 120)
        out.append(0.6 * blip + 0.4 * hiss)
    return out


def crate_open(rng):
    """A wooden lid's knock and creak, then a rising sparkle of four notes."""
    length = 1.1
    n = int(RATE * length)
    out = [0.0] * n
    # knock: a low thump with dark noise
    prev = 0.0
    for i in range(int(RATE * 0.12)):
        t = i / RATE
        prev += 0.1 * (rng.uniform(-1, 1) - prev)
        out[i] += math.sin(TAU * (90 + 80 * math.exp(-t * 40)) * t) * math.exp(-t * 30) + 2.5 * prev * math.exp(-t * 40)
    # creak: a rough, gliding tone
    for i in range(int(RATE * 0.25)):
        t = i / RATE
        f = 240 + 160 * t / 0.25
        grit = 0.5 + 0.5 * math.sin(TAU * 33 * t)
        out[int(RATE * 0.06) + i] += 0.25 * triangle(TAU * f * t) * grit * envelope(t, 0.25, 0.02, 0.08)
    # sparkle: E6 G#6 B6 E7, each a bell-like decaying sine pair
    for k, semis in enumerate((19, 23, 26, 31)):
        start = int(RATE * (0.3 + 0.09 * k))
        f = note_hz(semis)
        for i in range(n - start):
            t = i / RATE
            bell = math.sin(TAU * f * t) + 0.3 * math.sin(TAU * f * 2.76 * t) * math.exp(-t * 10)
            out[start + i] += 0.35 * bell * math.exp(-t * 6) * min(1.0, t / 0.003)
    fade = int(RATE * 0.15)  # the last bell still rings: fade it out rather than cut it off
    for i in range(fade):
        out[n - fade + i] *= 1.0 - i / fade
    return out


def coin():
    """The familiar two-step coin ding: a short B5, then a longer E6, square-ish and bright."""
    out = []
    for semis, length, decay in ((14, 0.07, 4.0), (19, 0.32, 7.0)):
        f = note_hz(semis)
        for i in range(int(RATE * length)):
            t = i / RATE
            amp = math.exp(-t * decay) * min(1.0, t / 0.002) * envelope(t, length, 0.002, 0.02)
            out.append(soft_square(TAU * f * t, 4) * amp)
    return out


# --- music ----------------------------------------------------------------------------------------

# Semitones from A4 of the notes used below.
C3, D3, E3, F3, G3, A3, B3 = -21, -19, -17, -16, -14, -12, -10
C4, D4, E4, F4, G4, A4, B4 = -9, -7, -5, -4, -2, 0, 2
C5, D5, E5, F5, G5, A5 = 3, 5, 7, 8, 10, 12


def menu_theme(rng):
    """An easy-going loop in C major, 104 beats a minute, eight bars (about 18.5 s): pad chords,
    a bouncing bass, a triangle melody and light drums."""
    beat = 60 / 104
    bars = [  # (chord root for the bass, chord tones for the pad)
        (C3, (C4, E4, G4)),
        (A3 - 12, (A3, C4, E4)),
        (F3, (F3 + 12, A4, C5)),
        (G3, (G3 + 12, B4, D5)),
        (C3, (C4, E4, G4)),
        (A3 - 12, (A3, C4, E4)),
        (F3, (F3 + 12, A4, C5)),
        (G3, (G3 + 12, B4, D5)),
    ]
    loop = Loop(len(bars) * 4 * beat)
    for b, (root, chord) in enumerate(bars):
        t0 = b * 4 * beat
        loop.add(t0, pad([note_hz(n) for n in chord], 4 * beat - 0.1), 0.35)
        for k, off in enumerate((0, 7, 12, 7)):  # root, fifth, octave, fifth
            loop.add(t0 + k * beat, tone(note_hz(root + off), beat * 0.7, soft_square, 0.005, 0.05, 2.5), 0.28)
        for k in range(4):
            if k % 2 == 0:
                loop.add(t0 + k * beat, kick(), 0.45)
            loop.add(t0 + (k + 0.5) * beat, hat(rng), 0.12)
    # the melody: (beat within the loop, length in beats, note); a question over bars 1-4, its answer after
    melody = [
        (0, 1, E5), (1, 0.5, D5), (1.5, 0.5, C5), (2, 1.5, E5), (3.5, 0.5, G5),
        (4, 1, A5), (5, 1, G5), (6, 2, E5),
        (8, 1, F5), (9, 0.5, E5), (9.5, 0.5, D5), (10, 1.5, C5), (11.5, 0.5, A4),
        (12, 2, B4), (14, 1, D5), (15, 1, G4),
        (16, 1, E5), (17, 0.5, D5), (17.5, 0.5, C5), (18, 1.5, E5), (19.5, 0.5, G5),
        (20, 1, A5), (21, 1, C5 + 12), (22, 2, A5),
        (24, 1, F5), (25, 0.5, A5), (25.5, 0.5, G5), (26, 1, F5), (27, 1, D5),
        (28, 2.5, C5), (30.5, 0.5, D5), (31, 1, B4),
    ]
    for start, length, n in melody:
        loop.add(start * beat, tone(note_hz(n), length * beat * 0.92, triangle, 0.01, 0.08, 0.8, 0.004), 0.3)
    return loop.buf


def match_theme(rng):
    """A driving loop in A minor, 140 beats a minute, eight bars (about 13.7 s): eighth-note bass,
    kick and snare on the backbeat, a square-ish riff over a minor progression."""
    beat = 60 / 140
    progression = [A3 - 12, A3 - 12, F3, F3, C3 + 12, C3 + 12, G3, E3]  # Am Am F F C C G E
    loop = Loop(len(progression) * 4 * beat)
    for b, root in enumerate(progression):
        t0 = b * 4 * beat
        for k in range(8):
            octave = 12 if k % 4 == 3 else 0
            loop.add(t0 + k * beat / 2, tone(note_hz(root + octave), beat * 0.38, soft_square, 0.003, 0.03, 4.0), 0.3)
        for k in range(4):
            loop.add(t0 + k * beat, kick(0.22), 0.5 if k % 2 == 0 else 0.3)
            if k % 2 == 1:
                loop.add(t0 + k * beat, snare(rng), 0.3)
            for h in (0.0, 0.5):
                loop.add(t0 + (k + h) * beat, hat(rng, 0.035), 0.1 if h else 0.06)
    riff = [  # (beat within a two-bar phrase, length in beats, offset over the phrase's root note)
        (0, 0.5, 12), (0.5, 0.5, 15), (1, 0.5, 19), (1.5, 1, 17), (2.5, 0.5, 15), (3, 1, 12),
        (4, 0.5, 19), (4.5, 0.5, 17), (5, 1, 15), (6, 0.5, 12), (6.5, 0.5, 10), (7, 1, 12),
    ]
    for phrase in range(4):
        root = progression[phrase * 2] + 12
        for start, length, off in riff:
            if phrase == 3 and start >= 4:
                off -= 2  # the last phrase leans towards the E chord and back to A
            loop.add((phrase * 8 + start) * beat, tone(note_hz(root + off), length * beat * 0.8, lambda p: soft_square(p, 3), 0.004, 0.04, 1.5), 0.16)
    return loop.buf


def main():
    assets = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets"
    sounds = assets / "sounds"
    rng = random.Random(11)  # fixed: the same files every run
    write_wav(sounds / "UI" / "Click.wav", click(rng), 0.7)
    write_wav(sounds / "UI" / "CrateOpen.wav", crate_open(rng), 0.8)
    write_wav(sounds / "UI" / "Coin.wav", coin(), 0.6)
    # music is mastered quieter than the effects: it sits under the match
    write_wav(sounds / "Music" / "MenuTheme.wav", menu_theme(rng), 0.6)
    write_wav(sounds / "Music" / "MatchTheme.wav", match_theme(rng), 0.6)


if __name__ == "__main__":
    main()
