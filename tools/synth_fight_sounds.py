#!/usr/bin/env python3
"""Writes the fight's sounds into assets/sounds/Fight: one fire or swing sound per weapon (Sword, TyreIron,
HandGun, AssaultRifle, Uzi, Grenade, ShotGun, RocketLauncher), the empty gun's click, the blast, a
fighter's jump, landing and death, and the hand's pick-up, as 16-bit mono WAV files made from simple
waveforms and seeded noise (nothing is downloaded). Each file is normalised to its own peak, well under
full scale: the loudness of a sound is set here, and the quiet ones (steps, clicks) take little of the
mixer's room. The output is small and checked in; run
this again only to change the sounds:   tools/synth_fight_sounds.py [assets folder]
"""

import math
import random
import sys
from pathlib import Path

from synth_wav import RATE, TAU, frames, low_pass, write_wav

def high_pass(samples, amount):
    lows = low_pass(samples, amount)
    return [s - l for s, l in zip(samples, lows)]


def noise(rng, n):
    return [rng.uniform(-1, 1) for _ in range(n)]


def decay(samples, rate, attack=0.0):
    out = []
    for i, s in enumerate(samples):
        t = i / RATE
        rise = min(1.0, t / attack) if attack > 0 else 1.0
        out.append(s * rise * math.exp(-t * rate))
    return out


def sweep(n, start_hz, end_hz, rate, shape=math.sin):
    """A tone whose pitch glides exponentially from start_hz to end_hz, decaying at `rate` per second."""
    out, phase = [], 0.0
    for i in range(n):
        f = end_hz + (start_hz - end_hz) * math.exp(-i / RATE * 30)
        phase += TAU * f / RATE
        out.append(shape(phase) * math.exp(-i / RATE * rate))
    return out


def mix(*parts):
    n = max(len(p) for p, _ in parts)
    out = [0.0] * n
    for p, gain in parts:
        for i, s in enumerate(p):
            out[i] += gain * s
    return out


def gunshot(rng, length, body_hz, crack_rate, body_rate, brightness, tail):
    """A crack of bright noise over a low thump and a darker noise tail."""
    n = frames(length)
    crack = decay(high_pass(noise(rng, n), 0.3 * brightness + 0.05), crack_rate)
    thump = sweep(n, body_hz * 2.5, body_hz, body_rate)
    rumble = decay(low_pass(noise(rng, n), 0.06), tail)
    return mix((crack, 1.0), (thump, 0.8), (rumble, 1.2))


def swoosh(rng, length, centre, width):
    """A swing: band-passed noise that swells and fades, its pitch rising with the blade's speed."""
    n = frames(length)
    out, lo, hi = [], 0.0, 0.0
    for i in range(n):
        t = i / n
        amount = centre * (0.6 + 0.8 * t)
        white = rng.uniform(-1, 1)
        hi += amount * (white - hi)
        lo += width * amount * (hi - lo)
        out.append((hi - lo) * math.sin(math.pi * t) ** 2)
    return out


def clang(rng, length, partials):
    """A struck metal bar: a few inharmonic partials ringing down."""
    n = frames(length)
    tone = [0.0] * n
    for hz, gain, rate in partials:
        for i in range(n):
            tone[i] += gain * math.sin(TAU * hz * i / RATE) * math.exp(-i / RATE * rate)
    return tone


def blast(rng, length):
    """A deep boom: a falling sine under dark, slowly fading noise and a few crackles."""
    n = frames(length)
    boom = sweep(n, 140, 38, 5.0)
    roar = decay(low_pass(noise(rng, n), 0.05), 4.5, attack=0.004)
    crackle = [0.0] * n
    for _ in range(18):
        at = rng.randrange(frames(0.03), n // 2)
        for j in range(frames(0.006)):
            if at + j < n:
                crackle[at + j] += rng.uniform(-1, 1) * math.exp(-j / 30) * math.exp(-at / RATE * 3)
    return mix((boom, 1.0), (roar, 1.6), (crackle, 0.5))


def click(rng, length, hz):
    n = frames(length)
    return mix((decay(high_pass(noise(rng, n), 0.4), 400), 0.6), (clang(rng, length, [(hz, 1.0, 250)]), 0.7))


def jump(rng):
    """A quick lift: a short rising breath of noise with a soft step at its start."""
    n = frames(0.16)
    step = decay(low_pass(noise(rng, n), 0.12), 60)
    breath = swoosh(rng, 0.16, 0.25, 0.5)
    return mix((step, 1.0), (breath, 0.5))


def landing(rng):
    n = frames(0.14)
    return mix((sweep(n, 160, 55, 35), 1.0), (decay(low_pass(noise(rng, n), 0.1), 45), 1.3))


def death(rng):
    """A falling groan under a heavy thud."""
    n = frames(0.55)
    groan, phase = [], 0.0
    for i in range(n):
        t = i / RATE
        phase += TAU * (220 - 150 * t / 0.55) / RATE
        env = min(1.0, t / 0.03) * math.exp(-t * 4)
        groan.append(env * (math.sin(phase) + 0.4 * math.sin(2 * phase) + 0.2 * math.sin(3 * phase)))
    thud = sweep(n, 120, 45, 14)
    return mix((low_pass(groan, 0.25), 1.0), (thud, 0.9))


def pickup(rng):
    """Two bright rising notes: something is in hand."""
    n = frames(0.16)
    out = [0.0] * n
    for start, hz in ((0.0, 660.0), (0.06, 990.0)):
        s0 = frames(start)
        for i in range(s0, n):
            t = (i - s0) / RATE
            out[i] += math.sin(TAU * hz * t) * math.exp(-t * 28) * min(1.0, t / 0.003)
    return mix((out, 1.0), (decay(high_pass(noise(rng, n), 0.3), 300), 0.3))


def main():
    assets = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "assets"
    rng = random.Random(16)  # fixed: the same files every run
    out = assets / "sounds" / "Fight"
    # name: (samples, peak as a share of full scale)
    sounds = {
        "Sword": (swoosh(rng, 0.28, 0.45, 0.35), 0.45),
        "TyreIron": (mix((swoosh(rng, 0.3, 0.22, 0.5), 1.0),
                         (clang(rng, 0.3, [(410, 0.25, 14), (1130, 0.15, 20)]), 1.0)), 0.45),
        "HandGun": (gunshot(rng, 0.3, 110, 70, 28, 1.0, 16), 0.6),
        "AssaultRifle": (gunshot(rng, 0.22, 90, 90, 35, 1.2, 22), 0.5),
        "Uzi": (gunshot(rng, 0.12, 140, 140, 60, 1.4, 45), 0.4),
        "Grenade": (mix((swoosh(rng, 0.22, 0.2, 0.6), 1.0), (click(rng, 0.05, 1800), 0.6)), 0.4),
        "ShotGun": (gunshot(rng, 0.45, 70, 45, 16, 0.8, 9), 0.7),
        "RocketLauncher": (mix((decay(low_pass(noise(rng, frames(0.6)), 0.2), 5, attack=0.02), 1.0),
                               (sweep(frames(0.6), 90, 60, 6), 0.6)), 0.6),
        "Empty": (click(rng, 0.06, 2400), 0.3),
        "Explosion": (blast(rng, 1.1), 0.9),
        "Jump": (jump(rng), 0.3),
        "Land": (landing(rng), 0.35),
        "Death": (death(rng), 0.6),
        "PickUp": (pickup(rng), 0.3),
    }
    for name, (samples, peak) in sounds.items():
        write_wav(out / f"{name}.wav", samples, peak)


if __name__ == "__main__":
    main()
