#!/usr/bin/env python3
"""Writes the installed icons from the window's icon design (ui/icon/make_icon.py): the 32 x 32 PNG
and a 256 x 256 rendering of the same grid, each pixel an 8 x 8 square, for menus and docks that
show icons large.

    packaging/make_icons.py packaging/icons
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "icon"))
import make_icon  # noqa: E402  (the design lives beside the window's icon)


def pixels():
    """The 32 x 32 grid of (r, g, b), row by row, exactly as the window's icon has it."""
    rgb = dict(zip(make_icon.SYMBOLS, make_icon.colours()))
    return [[rgb[symbol] for symbol in row] for row in make_icon.symbol_rows()]


def png(grid):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + bytes(c for rgb in row for c in rgb) for row in grid)
    header = struct.pack(">IIBBBBB", len(grid[0]), len(grid), 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def scaled(grid, factor):
    return [[rgb for rgb in row for _ in range(factor)] for row in grid for _ in range(factor)]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(out, exist_ok=True)
    grid = pixels()
    with open(os.path.join(out, "zonal-32.png"), "wb") as f:
        f.write(png(grid))
    with open(os.path.join(out, "zonal-256.png"), "wb") as f:
        f.write(png(scaled(grid, 8)))


if __name__ == "__main__":
    main()
