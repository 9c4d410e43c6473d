#!/usr/bin/env python3
"""Writes VL95UNST.ico: one 32x32 image in 16 colours (4 bits per pixel).

The picture is a blue shield with a white V, crossed out by a red bar that runs from its
upper right to its lower left: the product's shield being taken away. Run it from this
folder (or give the output path) whenever the picture below changes.
"""
import struct
import sys

# The 16-colour palette of the classic VGA order, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, RED, BLUE, WHITE = 0, 4, 9, 12, 15

SIZE = 32


def inside_shield(x, y):
    """A shield: straight sides from row 3 to row 16, then a point at row 29."""
    if y < 3 or y > 29:
        return False
    if y <= 16:
        return 4 <= x <= 27
    half = 12 * (29 - y) // 13
    return 16 - half <= x <= 15 + half


def on_v(x, y):
    """A V of two strokes, three pixels wide, from row 8 down to its point at row 21."""
    if y < 8 or y > 21:
        return False
    step = (y - 8) // 2
    return 8 + step <= x <= 10 + step or 21 - step <= x <= 23 - step


def on_bar(x, y):
    """The red bar across the picture, three pixels wide, from the upper right corner down."""
    return 1 <= x <= 30 and 1 <= y <= 30 and abs(x + y - 31) <= 1


def pixel(x, y):
    """Colour index of the pixel at (x, y), or None where the icon is transparent."""
    if on_bar(x, y):
        return RED
    if abs(x + y - 31) == 2 and 1 <= x <= 30 and 1 <= y <= 30:
        return NAVY if inside_shield(x, y) else BLACK
    if inside_shield(x, y):
        edge = not (inside_shield(x - 1, y) and inside_shield(x + 1, y)
                    and inside_shield(x, y - 1) and inside_shield(x, y + 1))
        if edge:
            return NAVY
        if on_v(x, y):
            return WHITE
        return BLUE
    return None


def icon_bytes():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         SIZE * SIZE // 2 + SIZE * SIZE // 8, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    colour_rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # bitmaps are stored bottom-up
        colours = bytearray()
        mask = 0
        for x in range(0, SIZE, 2):
            pair = []
            for dx in (0, 1):
                p = pixel(x + dx, y)
                if p is None:
                    mask |= 1 << (SIZE - 1 - (x + dx))
                    p = 0
                pair.append(p)
            colours.append(pair[0] << 4 | pair[1])
        colour_rows.append(bytes(colours))
        mask_rows.append(struct.pack(">I", mask))
    image = header + palette + b"".join(colour_rows) + b"".join(mask_rows)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "VL95UNST.ico"
    with open(out, "wb") as f:
        f.write(icon_bytes())


if __name__ == "__main__":
    main()
