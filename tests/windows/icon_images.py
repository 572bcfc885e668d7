"""Decoding the two kinds of image an icon holds, to RGBA rows (top row
first, 4 bytes a pixel), for comparing them with the icon tool's drawing:

    png_image(blob)        an 8-bit RGBA PNG (rig/png.py)
    dib_image(blob)        a 32-bit icon DIB; also checks its mask against the alpha
    icon_image(blob)       whichever of the two `blob` is
"""

import struct

from rig.png import PNG_SIGNATURE, png_image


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
