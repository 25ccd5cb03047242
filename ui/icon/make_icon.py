#!/usr/bin/env python3
"""Writes the program's 32 x 32, 16-colour icon as XPM to standard output.

The icon shows the lowest 4 x 4 of the 64 cosine patterns an 8 x 8 block is made of, one 8 x 8 tile
each: horizontal frequency u grows to the right, vertical frequency v downwards. Tiles with
u + v <= 3, the ones zonal coding at N = 3 keeps, are drawn in greys; the rest in blues.

    ui/icon/make_icon.py > ui/icon/mainicon.xpm
"""
import math

LEVELS = 8
SYMBOLS = "abcdefghABCDEFGH"  # greys a..h, blues A..H, dark to light


def grey(level):
    v = round(255 * level / (LEVELS - 1))
    return (v, v, v)


def blue(level):
    t = level / (LEVELS - 1)
    return (round(16 + 160 * t), round(40 + 180 * t), round(110 + 145 * t))


def basis(u, v, x, y):
    return math.cos((2 * x + 1) * u * math.pi / 16) * math.cos((2 * y + 1) * v * math.pi / 16)


def colours():
    """The 16 colours, in the order of SYMBOLS."""
    return [grey(i) for i in range(LEVELS)] + [blue(i) for i in range(LEVELS)]


def symbol_rows():
    """The 32 x 32 picture as rows of SYMBOLS characters."""
    rows = []
    for py in range(32):
        row = []
        for px in range(32):
            u, x = divmod(px, 8)
            v, y = divmod(py, 8)
            level = round((basis(u, v, x, y) + 1) / 2 * (LEVELS - 1))
            row.append(SYMBOLS[level if u + v <= 3 else LEVELS + level])
        rows.append("".join(row))
    return rows


def main():
    palette = colours()
    rows = symbol_rows()
    print("/* XPM */")
    print("static const char* const mainicon_xpm[] = {")
    print(f'"32 32 {len(palette)} 1",')
    for symbol, (r, g, b) in zip(SYMBOLS, palette):
        print(f'"{symbol} c #{r:02X}{g:02X}{b:02X}",')
    print(",\n".join(f'"{row}"' for row in rows))
    print("};")


if __name__ == "__main__":
    main()
