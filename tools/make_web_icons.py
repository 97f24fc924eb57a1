#!/usr/bin/env python3
"""Draws the web page's home-screen icons from the menu's own look: the player's avatar (a blue disc with
a head and a red body) in a gold ring, over the menu's night background and floor, in the menu's colours.
The picture fills the whole square and keeps its figure inside the middle 80 %, so a phone may crop it to
any shape. Writes web/icons/icon-192.png and icon-512.png (small, checked in) with the standard library
only; run it again only to change them:   tools/make_web_icons.py [output folder]
"""

import struct
import sys
import zlib
from pathlib import Path

SIZES = (192, 512)

# The menu's colours (assets/scenes/StartScene.json).
BACKGROUND = (0x14, 0x18, 0x26)
FLOOR = (0x1B, 0x21, 0x33)
DISC = (0x3A, 0x86, 0xFF)
HEAD = (0xF4, 0xC2, 0x7A)
BODY = (0xE6, 0x39, 0x46)
RING = (0xFF, 0xD1, 0x66)

# The avatar's parts as the menu lays them out (a disc 140 across, a head 56 across whose centre is 22
# above the disc's, a body 70 by 44 whose centre is 34 below), in icon units: the square is 1 across, y down.
DISC_RADIUS = 0.30
UNIT = DISC_RADIUS / 70.0
CENTRE = (0.5, 0.5)
HEAD_CENTRE = (0.5, 0.5 - 22 * UNIT)
HEAD_RADIUS = 28 * UNIT
BODY_CENTRE = (0.5, 0.5 + 34 * UNIT)
BODY_HALF = (35 * UNIT, 22 * UNIT)
RING_WIDTH = 0.028
FLOOR_TOP = 0.68


def circle(p, centre, radius):
    """Signed distance from p to a circle's edge (negative inside)."""
    return ((p[0] - centre[0]) ** 2 + (p[1] - centre[1]) ** 2) ** 0.5 - radius


def box(p, centre, half):
    """Signed distance from p to an axis-aligned box's edge (negative inside)."""
    dx = abs(p[0] - centre[0]) - half[0]
    dy = abs(p[1] - centre[1]) - half[1]
    outside = (max(dx, 0.0) ** 2 + max(dy, 0.0) ** 2) ** 0.5
    return outside + min(max(dx, dy), 0.0)


def blend(under, over, coverage):
    return tuple(u + (o - u) * coverage for u, o in zip(under, over))


def pixel(x, y, size):
    """The colour at pixel (x, y): each shape is laid over the last, its edge smoothed over one pixel."""
    p = ((x + 0.5) / size, (y + 0.5) / size)
    px = 1.0 / size

    def cover(distance):
        return min(max(0.5 - distance / px, 0.0), 1.0)

    colour = BACKGROUND
    colour = blend(colour, FLOOR, cover(FLOOR_TOP - p[1]))
    colour = blend(colour, RING, cover(circle(p, CENTRE, DISC_RADIUS + RING_WIDTH)))
    colour = blend(colour, DISC, cover(circle(p, CENTRE, DISC_RADIUS)))
    colour = blend(colour, HEAD, cover(circle(p, HEAD_CENTRE, HEAD_RADIUS)))
    colour = blend(colour, BODY, cover(box(p, BODY_CENTRE, BODY_HALF)))
    return bytes(int(round(c)) for c in colour)


def png(size):
    """An 8-bit RGB PNG of the icon at `size` pixels square."""
    rows = b"".join(b"\x00" + b"".join(pixel(x, y, size) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent / "web" / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for size in SIZES:
        path = out / f"icon-{size}.png"
        path.write_bytes(png(size))
        print(f"{path} ({path.stat().st_size} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
