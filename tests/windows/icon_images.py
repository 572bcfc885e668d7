"""Decoding the two kinds of image an icon holds, to RGBA rows (top row
first, 4 bytes a pixel), for comparing them with the icon tool's drawing:

    png_image(blob)        an 8-bit RGBA PNG, each row's filter undone
    dib_image(blob)        a 32-bit icon DIB; also checks its mask against the alpha
    icon_image(blob)       whichever of the two `blob` is
"""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def _unfiltered(kind, row, above):
    """One scanline of 4-byte pixels with its filter `kind` undone."""
    out = bytearray(len(row))
    for i, value in enumerate(row):
        left = out[i - 4] if i >= 4 else 0
        up = above[i]
        upper_left = above[i - 4] if i >= 4 else 0
        if kind == 0:
            guess = 0
        elif kind == 1:
            guess = left
        elif kind == 2:
            guess = up
        elif kind == 3:
            guess = (left + up) // 2
        elif kind == 4:
            guess = _paeth(left, up, upper_left)
        else:
            raise ValueError("unknown filter type %d" % kind)
        out[i] = (value + guess) & 0xFF
    return bytes(out)


def png_image(blob):
    """(width, height, rows), checking the signature and every chunk's CRC,
    and undoing each row's filter."""
    if blob[:8] != PNG_SIGNATURE:
        raise ValueError("no PNG signature")
    pos, chunks = 8, []
    while pos < len(blob):
        length, = struct.unpack_from(">I", blob, pos)
        kind = blob[pos + 4:pos + 8]
        data = blob[pos + 8:pos + 8 + length]
        crc, = struct.unpack_from(">I", blob, pos + 8 + length)
        if zlib.crc32(kind + data) != crc:
            raise ValueError("bad CRC in the %r chunk" % kind)
        chunks.append((kind, data))
        pos += 12 + length
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        raise ValueError("chunks out of order: %r" % [k for k, _ in chunks])
    width, height, depth, colour_type = struct.unpack_from(">IIBB", chunks[0][1])
    if (depth, colour_type) != (8, 6):
        raise ValueError("not 8-bit RGBA: depth %d, colour type %d" % (depth, colour_type))
    raw = zlib.decompress(b"".join(d for k, d in chunks if k == b"IDAT"))
    stride = 1 + 4 * width
    if len(raw) != stride * height:
        raise ValueError("%d bytes of image data for %dx%d" % (len(raw), width, height))
    rows, above = [], bytes(4 * width)
    for r in range(height):
        line = raw[r * stride:(r + 1) * stride]
        above = _unfiltered(line[0], line[1:], above)
        rows.append(above)
    return width, height, rows


def dib_image(blob):
    """(width, height, rows) of a 32-bit BI_RGB icon bitmap: a 40-byte header
    stating twice the height, BGRA rows bottom first, then the 1-bit mask
    (rows padded to 32 bits, bottom first), which must mark exactly the
    pixels whose alpha is 0."""
    size, width, double_height, planes, bits, compression = struct.unpack_from("<IiiHHI", blob, 0)
    if (size, planes, bits, compression) != (40, 1, 32, 0):
        raise ValueError("not a 32-bit BI_RGB icon bitmap: %r" % ((size, planes, bits, compression),))
    height = double_height // 2
    if double_height != 2 * width or height != width:
        raise ValueError("a %dx%d bitmap (header height %d)" % (width, height, double_height))
    colour_at, mask_stride = 40, (width + 31) // 32 * 4
    mask_at = colour_at + 4 * width * height
    if len(blob) != mask_at + mask_stride * height:
        raise ValueError("%d bytes for a %dx%d icon bitmap" % (len(blob), width, height))
    rows = []
    for y in range(height):
        stored = height - 1 - y
        bgra = blob[colour_at + 4 * width * stored:colour_at + 4 * width * (stored + 1)]
        row = bytearray(4 * width)
        row[0::4], row[1::4], row[2::4], row[3::4] = bgra[2::4], bgra[1::4], bgra[0::4], bgra[3::4]
        mask = blob[mask_at + mask_stride * stored:mask_at + mask_stride * (stored + 1)]
        for x in range(width):
            transparent = bool(mask[x // 8] & (0x80 >> (x % 8)))
            if transparent != (row[4 * x + 3] == 0):
                raise ValueError("the mask disagrees with the alpha at (%d, %d)" % (x, y))
        rows.append(bytes(row))
    return width, height, rows


def icon_image(blob):
    """("png" or "dib", width, height, rows)."""
    if blob[:8] == PNG_SIGNATURE:
        return ("png",) + png_image(blob)
    return ("dib",) + dib_image(blob)
