#!/usr/bin/env python3
"""The installed logos are what scripts/draw-logo draws, and are PNG files an interface can read."""
import importlib.machinery
import importlib.util
import os
import struct
import unittest
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def load_draw_logo():
    path = os.path.join(ROOT, "scripts", "draw-logo")
    loader = importlib.machinery.SourceFileLoader("draw_logo", path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("draw_logo", loader))
    loader.exec_module(module)
    return module


def read_png(data):
    """(width, height, rows of (r, g, b)); every chunk's CRC checked."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, chunks = 8, []
    while pos < len(data):
        length, = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC in " + kind.decode()
        chunks.append((kind, body))
        pos += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND"
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (depth, colour, interlace) == (8, 2, 0), "not 8-bit RGB"
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = 1 + 3 * width
    rows = []
    for y in range(height):
        line = raw[y * stride:(y + 1) * stride]
        assert line[0] == 0, "filtered row"
        rows.append([tuple(line[1 + 3 * x:4 + 3 * x]) for x in range(width)])
    return width, height, rows


class Logos(unittest.TestCase):
    def test_installed_logos_are_the_drawn_ones(self):
        draw_logo = load_draw_logo()
        drawn = {}
        for bits in ("64", "32"):
            with open(os.path.join(ROOT, "doc", "logos", "vornix%s.png" % bits), "rb") as f:
                width, height, rows = read_png(f.read())
            self.assertEqual((width, height), (100, 50))
            drawn[bits] = draw_logo.draw(bits)
            self.assertEqual(rows, drawn[bits], "doc/logos/vornix%s.png is not what draw-logo draws" % bits)
            # The writer's own output reads back as the same picture.
            self.assertEqual(read_png(draw_logo.png_bytes(drawn[bits]))[2], drawn[bits])
        self.assertNotEqual(drawn["64"], drawn["32"])


if __name__ == "__main__":
    unittest.main()
