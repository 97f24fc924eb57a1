#!/usr/bin/env python3
"""Copies the game's assets for the web version's data package, with long sounds (the music) stored as
IMA ADPCM: four bits a sample instead of sixteen, which SDL reads as it reads any WAV. The page downloads
the package before the game starts, and the music was two thirds of it.

    tools/web/pack_assets.py ASSETS_DIR OUT_DIR
"""
import shutil
import struct
import sys
import wave
from pathlib import Path

# Sounds at least this long are stored compressed; short effects keep their sharp starts as they are.
LONGEST_PLAIN_SECONDS = 4.0
# A mono block is a 4-byte header holding one sample, then two samples a byte. SDL drops a last block that
# is not whole, so the block size is chosen (a multiple of 4 in this range) to leave the fewest samples
# over: a loop that lost more than a millisecond would stutter.
BLOCK_SIZES = range(512, 2049, 4)


def samples_per_block(block_bytes):
    return (block_bytes - 4) * 2 + 1


def block_size_for(count):
    return min(BLOCK_SIZES, key=lambda b: (count % samples_per_block(b), -b))

STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80,
         88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598,
         658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327,
         3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289,
         16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
INDEX_MOVES = [-1, -1, -1, -1, 2, 4, 6, 8]


def encode_block(samples, predictor, index):
    """One whole block: the header holds the first sample; each later one is a nibble, low nibble first."""
    out = bytearray(struct.pack('<hBB', predictor, index, 0))
    nibbles = []
    for sample in samples[1:]:
        step = STEPS[index]
        diff = sample - predictor
        nibble = 8 if diff < 0 else 0
        diff = abs(diff)
        moved = step >> 3
        for bit in (4, 2, 1):
            if diff >= step:
                nibble |= bit
                diff -= step
                moved += step
            step >>= 1
        predictor = max(-32768, min(32767, predictor - moved if nibble & 8 else predictor + moved))
        index = max(0, min(88, index + INDEX_MOVES[nibble & 7]))
        nibbles.append(nibble)
    for i in range(0, len(nibbles), 2):
        out.append(nibbles[i] | (nibbles[i + 1] << 4))
    return out, predictor, index


def write_adpcm(samples, rate, path):
    block_bytes = block_size_for(len(samples))
    per_block = samples_per_block(block_bytes)
    whole = len(samples) - len(samples) % per_block
    data = bytearray()
    index = 0
    for start in range(0, whole, per_block):
        block = samples[start:start + per_block]
        block, _, index = encode_block(block, block[0], index)
        data += block
    fmt = struct.pack('<HHIIHHHH', 0x11, 1, rate, rate * block_bytes // per_block, block_bytes, 4, 2, per_block)
    fact = struct.pack('<I', whole)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'fact' + struct.pack('<I', 4) + fact
    body += b'data' + struct.pack('<I', len(data)) + bytes(data)
    path.write_bytes(b'RIFF' + struct.pack('<I', len(body)) + body)


def long_mono_pcm16(path):
    """The samples of a 16-bit mono WAV long enough to be worth compressing, else None."""
    try:
        with wave.open(str(path)) as w:
            if w.getnchannels() != 1 or w.getsampwidth() != 2 or w.getcomptype() != 'NONE':
                return None
            if w.getnframes() < LONGEST_PLAIN_SECONDS * w.getframerate():
                return None
            frames = w.readframes(w.getnframes())
            return list(struct.unpack('<%dh' % (len(frames) // 2), frames)), w.getframerate()
    except (wave.Error, EOFError):
        return None  # not a plain WAV: copied as it is, and the game says what it thinks of it


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, out = Path(sys.argv[1]), Path(sys.argv[2])
    if out.exists():
        shutil.rmtree(out)
    for path in sorted(source.rglob('*')):
        target = out / path.relative_to(source)
        if path.is_dir():
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        pcm = long_mono_pcm16(path) if path.suffix.lower() == '.wav' else None
        if pcm:
            write_adpcm(pcm[0], pcm[1], target)
        else:
            shutil.copyfile(path, target)


if __name__ == '__main__':
    main()
