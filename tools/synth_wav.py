"""What the sound tools share: the sample rate, writing 16-bit mono WAV files and a one-pole filter."""

import array
import math
import sys
import wave

RATE = 22050  # samples per second; plenty for short sounds on small speakers, and small files
TAU = 2 * math.pi


def frames(seconds):
    return int(RATE * seconds)


def write_wav(path, samples, peak_level):
    """Normalises `samples` to `peak_level` of full scale and writes them as one 16-bit mono file."""
    path.parent.mkdir(parents=True, exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = peak_level * 32767 / peak
    data = array.array("h", (int(round(s * scale)) for s in samples))
    if sys.byteorder == "big":
        data.byteswap()  # WAV is little-endian
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data.tobytes())


def low_pass(samples, amount):
    """One-pole smoothing: amount in (0, 1], smaller is darker."""
    out, y = [], 0.0
    for s in samples:
        y += amount * (s - y)
        out.append(y)
    return out
