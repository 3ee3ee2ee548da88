#!/usr/bin/env python3
"""Draws the results viewer's 16 x 15 printer picture (resources/pictures/printer.png).

Standard library only, so it runs anywhere; the output is byte-for-byte reproducible.
"""
import pathlib
import struct
import sys
import zlib

ROWS = [
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "....kwbbbbwk....",
    "....kwwwwwwk....",
    "....kwbbbwwk....",
    "..kkkkkkkkkkkk..",
    ".kggggggggggggk.",
    ".kggggggggggGgk.",
    ".kggggggggggggk.",
    ".kddddddddddddk.",
    ".kggkkkkkkkkggk.",
    ".kggkwwwwwwkggk.",
    "..kkkwbbbbwkkk..",
    "....kwwwwwwk....",
    "....kkkkkkkk....",
]
PALETTE = {
    ".": (0, 0, 0, 0),
    "k": (0, 0, 0, 255),
    "w": (255, 255, 255, 255),
    "b": (64, 96, 192, 255),
    "g": (192, 192, 192, 255),
    "d": (96, 96, 96, 255),
    "G": (0, 200, 0, 255),
}


def chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def main() -> None:
    width, height = 16, 15
    assert len(ROWS) == height and all(len(r) == width for r in ROWS)
    raw = b"".join(b"\0" + b"".join(bytes(PALETTE[c]) for c in row) for row in ROWS)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else (
        pathlib.Path(__file__).resolve().parent.parent / "resources" / "pictures" / "printer.png")
    out.write_bytes(png)


if __name__ == "__main__":
    main()
