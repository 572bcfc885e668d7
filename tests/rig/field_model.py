"""What the window should show, computed here independently of the program.

- colour_field(): the 640 x 256 colour field as RGB bytes, row 0 at the top.
- readout_pixels(text): the 96 x 8 pixels of the readout (the text padded
  with blanks to 12 cells), drawn with the program's code page 437 font.
- Image helpers shared with the harness: an RGB image as width, height and a
  bytes object of width * height * 3.
"""

import functools
import math
import os
import re
import struct

__all__ = ["CELL", "HEIGHT", "READOUT_CELLS", "WIDTH", "channel_levels", "colour_field", "colour_text",
           "crop", "field_colour", "field_with_readout", "load_glyphs", "paste", "readout_pixels",
           "scaled", "text_pixels", "text_screen"]

WIDTH, HEIGHT = 640, 256
CELL = 8
READOUT_CELLS = 12

_HERE = os.path.dirname(os.path.abspath(__file__))
FONT_SOURCE = os.path.join(_HERE, "..", "..", "display", "font_cp437.cpp")


def _to_float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def channel_levels(x):
    """The blue, green and red levels of column x, each narrowed to float32."""
    levels = []
    for phase in (0, 213, 426):  # blue, green, red
        level = math.cos((x + phase) * 3.1416 / 320) * 127 + 127
        levels.append(_to_float32(level))
    return levels


def field_colour(x, y):
    """(red, green, blue) of the field at column x, surface row y."""
    i = 255 - y
    blue, green, red = (round(i * level / 256) for level in channel_levels(x))
    return red, green, blue


@functools.lru_cache(maxsize=None)
def colour_field():
    """The whole field as RGB bytes, top row first."""
    columns = [channel_levels(x) for x in range(WIDTH)]
    out = bytearray(WIDTH * HEIGHT * 3)
    for y in range(HEIGHT):
        i = 255 - y
        base = y * WIDTH * 3
        for x, (blue, green, red) in enumerate(columns):
            p = base + x * 3
            # Python's round() rounds halves to even, as the field requires.
            out[p] = round(i * red / 256)
            out[p + 1] = round(i * green / 256)
            out[p + 2] = round(i * blue / 256)
    return bytes(out)


def colour_text(rgb):
    return "%d,%d,%d" % rgb


@functools.lru_cache(maxsize=None)
def load_glyphs(path=FONT_SOURCE):
    """The 256 glyphs of the program's font table: 8 row bytes each, bit 7 left."""
    with open(path, encoding="utf-8") as f:
        source = f.read()
    rows = re.findall(r"\{\s*((?:0x[0-9A-Fa-f]{2}\s*,\s*){7}0x[0-9A-Fa-f]{2})\s*\}", source)
    glyphs = [[int(v, 16) for v in row.split(",")] for row in rows]
    if len(glyphs) < 256:
        raise ValueError("%s: found %d glyphs, expected 256" % (path, len(glyphs)))
    return glyphs[:256]


def text_pixels(text, glyphs=None):
    """RGB bytes of `text` drawn in 8 x 8 cells, white on black: len(text)*8 x 8."""
    glyphs = glyphs or load_glyphs()
    width = len(text) * CELL
    out = bytearray(width * CELL * 3)
    for k, ch in enumerate(text.encode("cp437")):
        for row in range(CELL):
            bits = glyphs[ch][row]
            for col in range(CELL):
                if bits & (0x80 >> col):
                    p = (row * width + k * CELL + col) * 3
                    out[p:p + 3] = b"\xff\xff\xff"
    return bytes(out)


def readout_pixels(text, glyphs=None):
    """The 96 x 8 readout area after a pick whose colour text is `text`."""
    return text_pixels(text.ljust(READOUT_CELLS), glyphs)


def field_with_readout(text):
    """The whole window after a pick: the field with the readout of `text`."""
    return paste(colour_field(), WIDTH, 0, 0, readout_pixels(text), READOUT_CELLS * CELL)


def text_screen(lines):
    """A black window with `lines` of text from row 1, column 1 (bytes that
    draw nothing, such as BEL, left out by the caller)."""
    image = bytes(WIDTH * HEIGHT * 3)
    for row, line in enumerate(lines):
        image = paste(image, WIDTH, 0, row * CELL, text_pixels(line), len(line) * CELL)
    return image


def crop(data, width, x0, y0, w, h):
    """The w x h rectangle at (x0, y0) of an RGB image `width` pixels wide."""
    rows = []
    for y in range(y0, y0 + h):
        start = (y * width + x0) * 3
        rows.append(data[start:start + w * 3])
    return b"".join(rows)


def paste(data, width, x0, y0, patch, w):
    """A copy of `data` with the RGB rectangle `patch` (w pixels wide) at (x0, y0)."""
    out = bytearray(data)
    h = len(patch) // (w * 3)
    for row in range(h):
        start = ((y0 + row) * width + x0) * 3
        out[start:start + w * 3] = patch[row * w * 3:(row + 1) * w * 3]
    return bytes(out)


def scaled(data, width, k):
    """An RGB image `width` pixels wide with each pixel a k x k block."""
    rows = []
    for start in range(0, len(data), width * 3):
        row = b"".join(data[p:p + 3] * k for p in range(start, start + width * 3, 3))
        rows.extend([row] * k)
    return b"".join(rows)
