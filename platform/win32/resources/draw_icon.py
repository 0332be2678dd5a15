#!/usr/bin/env python3
"""Draws the program's icon and writes it as a Windows .ico file.

The picture: a rounded indigo tile with a white "#", the sign of every
numeric character reference, and a small vermilion seal in its corner.
Shapes are described in a unit square and rendered with 4x4 samples per
pixel, so every size is drawn from the same description.

    draw_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZES = (16, 24, 32, 48)
SAMPLES = 4

INDIGO_TOP = (0x3A, 0x4E, 0x8C)
INDIGO_BOTTOM = (0x22, 0x2E, 0x5C)
WHITE = (0xFF, 0xFF, 0xFF)
VERMILION = (0xE0, 0x4A, 0x2A)


def inside_rounded_square(x, y, margin, radius):
    lo, hi = margin + radius, 1 - margin - radius
    dx = max(lo - x, 0, x - hi)
    dy = max(lo - y, 0, y - hi)
    return dx * dx + dy * dy <= radius * radius and margin <= x <= 1 - margin and margin <= y <= 1 - margin


def near_segment(x, y, ax, ay, bx, by, half_width):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    px, py = ax + t * vx - x, ay + t * vy - y
    return px * px + py * py <= half_width * half_width


# The "#": two slanted uprights and two bars, in the tile's upper left.
HASH = (
    (0.40, 0.20, 0.32, 0.74),
    (0.62, 0.20, 0.54, 0.74),
    (0.20, 0.38, 0.76, 0.38),
    (0.18, 0.58, 0.74, 0.58),
)
SEAL = (0.62, 0.62, 0.88, 0.88)  # left, top, right, bottom


def colour_at(x, y, size):
    """The colour (r, g, b, a) of one sample point, y downwards."""
    if not inside_rounded_square(x, y, 0.03, 0.16):
        return None
    stroke = max(0.065, 0.9 / size)  # at least about one pixel wide
    if SEAL[0] <= x <= SEAL[2] and SEAL[1] <= y <= SEAL[3]:
        # A seal's inner border, where there are pixels enough for it.
        if size >= 32:
            edge = min(x - SEAL[0], SEAL[2] - x, y - SEAL[1], SEAL[3] - y)
            if 0.035 <= edge <= 0.06:
                return WHITE
        return VERMILION
    for segment in HASH:
        if near_segment(x, y, *segment, stroke):
            return WHITE
    t = y
    return tuple(round(a + (b - a) * t) for a, b in zip(INDIGO_TOP, INDIGO_BOTTOM))


def render(size):
    """Rows of (b, g, r, a) pixels, top row first."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size, size)
                    if c is not None:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = SAMPLES * SAMPLES
            if a == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(b / a), round(g / a), round(r / a), round(255 * a / n)))
        rows.append(row)
    return rows


def icon_image(size):
    """One image of the icon: a BITMAPINFOHEADER, 32-bit colour, AND mask."""
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b''.join(bytes(p) for row in reversed(rows) for p in row)
    mask_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def ico(sizes):
    images = [icon_image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b''.join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], 'wb') as f:
        f.write(ico(SIZES))


if __name__ == '__main__':
    main()
