#!/usr/bin/env python3
"""Writes the fighters' hit sounds: a few short body thuds into assets/sounds/Music/BodyHits and a few
bone cracks into assets/sounds/Music/BoneBreak, as 16-bit mono WAV files made from sine waves and seeded
noise (nothing is downloaded). The output is small and checked in; run this again only to change the
sounds:   tools/synth_hit_sounds.py [assets folder]
"""

import math
import random
import sys
from pathlib import Path

from synth_wav import RATE, low_pass, write_wav

HIT_PEAK = 0.85  # of full scale


def thud(rng, pitch, length, noise_share):
    """A body hit: a falling low tone under a short burst of dark noise."""
    n = int(RATE * length)
    noise = low_pass([rng.uniform(-1, 1) for _ in range(n)], 0.08)
    samples, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        freq = pitch * (1.0 + 1.5 * math.exp(-t * 40))  # the skin's first knock drops quickly
        phase += 2 * math.pi * freq / RATE
        tone = math.sin(phase) * math.exp(-t * 22)
        burst = noise[i] * math.exp(-t * 60)
        samples.append((1 - noise_share) * tone + noise_share * 3.0 * burst)
    return samples


def crack(rng, clicks, length):
    """A bone break: a few sharp bright clicks over a brittle noise tail."""
    n = int(RATE * length)
    samples = [0.0] * n
    start = 0
    for _ in range(clicks):
        size = int(RATE * rng.uniform(0.004, 0.012))
        gain = rng.uniform(0.6, 1.0)
        prev = 0.0
        for j in range(size):
            if start + j >= n:
                break
            white = rng.uniform(-1, 1)
            bright = white - prev  # a first difference keeps only the highs
            prev = white
            samples[start + j] += gain * bright * math.exp(-j / (size / 4))
        start += int(RATE * rng.uniform(0.012, 0.035))
    for i in range(n):
        t = i / RATE
        samples[i] += 0.15 * rng.uniform(-1, 1) * math.exp(-t * 30)
    return samples


def main():
    assets = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets"
    rng = random.Random(7)  # fixed: the same files every run
    hits = assets / "sounds" / "Music" / "BodyHits"
    for k, (pitch, length, noise) in enumerate([(70, 0.18, 0.35), (90, 0.15, 0.45), (60, 0.22, 0.3), (110, 0.12, 0.5)]):
        write_wav(hits / f"Hit{k + 1}.wav", thud(rng, pitch, length, noise), HIT_PEAK)
    bones = assets / "sounds" / "Music" / "BoneBreak"
    for k, (clicks, length) in enumerate([(3, 0.16), (4, 0.2), (2, 0.12)]):
        write_wav(bones / f"Crack{k + 1}.wav", crack(rng, clicks, length), HIT_PEAK)


if __name__ == "__main__":
    main()
