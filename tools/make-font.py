#!/usr/bin/env python3
"""Generate display/font_cp437.cpp: the 8 x 8 glyphs of code page 437.

Glyphs come from Debian's console font Uni2-VGA8 (package console-setup-linux,
public domain: "All console fonts are public domain by nature"), looked up
through the font's Unicode table. Where that font has no glyph for a code
page 437 character, or only a stand-in (arrows for the triangles, single
lines for double box lines, and a range of Greek and maths glyphs whose
bitmaps do not show the character the table claims), the glyph is drawn
here instead: the box lines by rule, the rest as bitmaps below.

Usage: tools/make-font.py [font.psf.gz] [output.cpp]
"""

import gzip
import struct
import sys

DEFAULT_FONT = "/usr/share/consolefonts/Uni2-VGA8.psf.gz"
DEFAULT_OUTPUT = "display/font_cp437.cpp"

# Bytes 0x01-0x1F and 0x7F are the graphic characters of the original PC;
# 0x20-0x7E are ASCII and 0x80-0xFF the upper half of code page 437.
LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = LOW + bytes(range(0x20, 0x7F)).decode("ascii") + "⌂" + bytes(range(0x80, 0x100)).decode("cp437")

# Glyphs drawn here. Each block: a line naming the characters, then eight
# rows, one glyph per nine columns.
DRAWN = """
►        ◄        ▲        ▼        ₧        ⌐        ∞        ∩
#....... ......#. ........ ........ #####... ........ ........ .####...
###..... ....###. ...##... ######## ##..##.. ........ ........ ##..##..
#####... ..#####. ..####.. ######## ##..##.. ........ .######. ##..##..
#######. #######. .######. .######. #####.#. ######.. ##.##.## ##..##..
#####... ..#####. ######## ..####.. ##...##. ##...... ##.##.## ##..##..
###..... ....###. ######## ...##... ##..#### ##...... .######. ##..##..
#....... ......#. ........ ........ ##...##. ........ ........ ##..##..
........ ........ ........ ........ ##...### ........ ........ ........

α        Γ        π        Σ        σ        τ        Φ        Θ
........ ........ ........ #######. ........ ........ ######.. ..###...
........ #######. ........ ##...##. ........ .###.##. ..##.... .##.##..
.###.##. .##..##. #######. .##..... .######. ##.###.. .####... ##...##.
##.###.. .##..... .##.##.. ..##.... ##.##... ...##... ##..##.. #######.
##..#... .##..... .##.##.. .##..... ##.##... ...##... ##..##.. ##...##.
##.###.. .##..... .##.##.. ##...##. ##.##... ...##... .####... .##.##..
.###.##. ####.... .##.##.. #######. .###.... ...##... ..##.... ..###...
........ ........ ........ ........ ........ ........ ######.. ........

Ω        δ        φ        ε        ≡        ⌠        ⌡        √
..###... ...###.. .....##. ..###... ........ ....###. ...##... ....####
.##.##.. ..##.... ....##.. .##..... ######.. ...##.## ...##... ....##..
##...##. ...##... .######. ##...... ........ ...##.## ...##... ....##..
##...##. .#####.. ##.##.## #####... ######.. ...##... ...##... ....##..
.##.##.. ##..##.. ##.##.## ##...... ........ ...##... ...##... ###.##..
.##.##.. ##..##.. .######. .##..... ######.. ...##... ##.##... .##.##..
###.###. .####... .##..... ..###... ........ ...##... ##.##... ..####..
........ ........ ##...... ........ ........ ...##... .###.... ...###..

ⁿ
.####...
.##.##..
.##.##..
.##.##..
.##.##..
........
........
........
"""

# Box drawing lines: the position of a single line and of the two lines of
# a double one, as in the font's own single-line glyphs.
SINGLE_COLUMNS = [(3, 4)]
DOUBLE_COLUMNS = [(2, 3), (5, 6)]
SINGLE_ROWS = [(4, 4)]
DOUBLE_ROWS = [(2, 2), (4, 4)]

# The arms (up, down, left, right) of every box drawing byte: 1 single, 2 double.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def read_psf1(path):
    """The glyphs of a PSF1 font and the first glyph of each code point."""
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        sys.exit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != 8 or not mode & 0x02:
        sys.exit(f"{path}: need 8 rows and a Unicode table")
    count = 512 if mode & 0x01 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = data[4 + count * height:]
    glyph_of = {}
    offset = 0
    for index in range(count):
        in_sequence = False  # 0xFFFE starts combining sequences: not single characters
        while True:
            (code,) = struct.unpack_from("<H", table, offset)
            offset += 2
            if code == 0xFFFF:
                break
            if code == 0xFFFE:
                in_sequence = True
            elif not in_sequence:
                glyph_of.setdefault(code, index)
    return glyphs, glyph_of


def parse_drawn(text):
    drawn = {}
    blocks = [b.splitlines() for b in text.strip().split("\n\n")]
    for lines in blocks:
        names = lines[0].split()
        rows = [line.split() for line in lines[1:]]
        if len(rows) != 8 or any(len(r) != len(names) for r in rows):
            sys.exit(f"drawn glyph block {names}: malformed")
        for column, name in enumerate(names):
            bitmap = []
            for row in rows:
                bits = row[column]
                if len(bits) != 8 or set(bits) - set(".#"):
                    sys.exit(f"drawn glyph {name}: malformed row {bits}")
                bitmap.append(int(bits.replace(".", "0").replace("#", "1"), 2))
            drawn[name] = bytes(bitmap)
    return drawn


def box_glyph(arms):
    """Draw a box drawing character from its arms.

    Each line of an arm runs from the edge towards the centre. A line of a
    double arm facing a side that has an arm stops where it meets that arm's
    nearest line. Otherwise the line runs on into the opposite arm if there
    is one, stops at the near side of a line running straight across, or
    else reaches the far line of the arm across it. That gives the corners
    and tees their separate inner and outer lines."""
    up, down, left, right = arms
    pixels = [[0] * 8 for _ in range(8)]

    def columns(kind):
        return SINGLE_COLUMNS if kind == 1 else DOUBLE_COLUMNS

    def rows(kind):
        return SINGLE_ROWS if kind == 1 else DOUBLE_ROWS

    def vertical_arm(kind, from_top, opposite):
        lines = columns(kind)
        for position, (first, last) in enumerate(lines):
            facing = [left, right] if kind == 1 else [left if position == 0 else right]
            if kind == 2 and facing[0]:
                near = rows(facing[0])
                stop = near[0][1] if from_top else near[-1][0]
            elif opposite:
                stop = None  # joins the arm opposite
            else:
                across = [r for side in (left, right) if side for r in rows(side)]
                if left and right:  # a line straight across: meet its near side
                    stop = min(r[1] for r in across) if from_top else max(r[0] for r in across)
                else:
                    stop = max(r[1] for r in across) if from_top else min(r[0] for r in across)
            span = range(0, 8 if stop is None else stop + 1) if from_top else range(0 if stop is None else stop, 8)
            for y in span:
                for x in range(first, last + 1):
                    pixels[y][x] = 1

    def horizontal_arm(kind, from_left, opposite):
        lines = rows(kind)
        for position, (first, last) in enumerate(lines):
            facing = [up, down] if kind == 1 else [up if position == 0 else down]
            if kind == 2 and facing[0]:
                near = columns(facing[0])
                stop = near[0][1] if from_left else near[-1][0]
            elif opposite:
                stop = None
            else:
                across = [c for side in (up, down) if side for c in columns(side)]
                if up and down:
                    stop = min(c[1] for c in across) if from_left else max(c[0] for c in across)
                else:
                    stop = max(c[1] for c in across) if from_left else min(c[0] for c in across)
            span = range(0, 8 if stop is None else stop + 1) if from_left else range(0 if stop is None else stop, 8)
            for x in span:
                for y in range(first, last + 1):
                    pixels[y][x] = 1

    if up:
        vertical_arm(up, True, down)
    if down:
        vertical_arm(down, False, up)
    if left:
        horizontal_arm(left, True, right)
    if right:
        horizontal_arm(right, False, left)
    return bytes(int("".join(map(str, row)), 2) for row in pixels)


def build_glyphs(font_path):
    glyphs, glyph_of = read_psf1(font_path)
    drawn = parse_drawn(DRAWN)
    table = []
    for byte, char in enumerate(CP437):
        if byte in BOX_ARMS:
            table.append(box_glyph(BOX_ARMS[byte]))
        elif char in drawn:
            table.append(drawn[char])
        elif char in ("\u0000", " ", "\u00a0"):
            table.append(bytes(8))
        elif ord(char) in glyph_of:
            table.append(glyphs[glyph_of[ord(char)]])
        else:
            sys.exit(f"no glyph for byte 0x{byte:02X} U+{ord(char):04X}")
    return table


def write_source(path, font_path, table):
    out = [
        "// Code page 437: glyphs and Unicode mapping.",
        "// Generated by tools/make-font.py; edit that script, not this file.",
        f"// Glyphs from the console font {font_path.rsplit('/', 1)[-1]} (Debian package",
        "// console-setup-linux), public domain: \"All console fonts are public domain",
        "// by nature.\" Glyphs that font lacks or only approximates are drawn by the",
        "// script (box lines, triangles and several Greek and maths characters).",
        "",
        "#include \"display/font.h\"",
        "",
        "const std::array<Glyph, 256> cp437Glyphs = {{",
    ]
    for byte, glyph in enumerate(table):
        rows = ", ".join(f"0x{row:02X}" for row in glyph)
        out.append(f"    {{{rows}}},  // 0x{byte:02X} U+{ord(CP437[byte]):04X}")
    # Eight codes a line, as the code page is usually tabulated.
    out += ["}};", "", "// clang-format off", "const std::array<char32_t, 256> cp437Unicode = {"]
    for start in range(0, 256, 8):
        codes = ", ".join(f"0x{ord(c):04X}" for c in CP437[start:start + 8])
        out.append(f"    {codes},")
    out += ["};", "// clang-format on", ""]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    font_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_FONT
    output = sys.argv[2] if len(sys.argv) > 2 else DEFAULT_OUTPUT
    if len(CP437) != 256:
        sys.exit("code page table has the wrong length")
    write_source(output, font_path, build_glyphs(font_path))


if __name__ == "__main__":
    main()
