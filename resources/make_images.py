#!/usr/bin/env python3
"""Draws the program's icons (icons/*.png, 32 x 32) and the toolbar strip
(bitmaps/RIBBON16X16.png, 16 x 16 images side by side). Standard library only."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# A 5 x 7 pixel font for the glyphs the images use.
FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'C': ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'F': ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    'H': ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    'K': ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'P': ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    'Q': ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'U': ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    'W': ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    'X': ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    '!': ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    '?': ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    '+': ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    '-': ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    '>': ["10000", "01000", "00100", "00010", "00100", "01000", "10000"],
    '<': ["00001", "00010", "00100", "01000", "00100", "00010", "00001"],
    '*': ["00000", "10101", "01110", "11111", "01110", "10101", "00000"],
    '=': ["00000", "00000", "11111", "00000", "11111", "00000", "00000"],
}


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0, 0, 0, 0)] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.set(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx + 0.5) ** 2 + (y - cy + 0.5) ** 2 <= r * r:
                    self.set(x, y, c)

    def glyph(self, ch, x0, y0, scale, c):
        for row, bits in enumerate(FONT[ch]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    self.rect(x0 + col * scale, y0 + row * scale,
                              x0 + (col + 1) * scale, y0 + (row + 1) * scale, c)

    def png(self, path):
        raw = b''.join(b'\x00' + b''.join(struct.pack('BBBB', *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, 'wb') as f:
            f.write(b'\x89PNG\r\n\x1a\n')
            f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
            f.write(chunk(b'IEND', b''))


WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)

ICONS = [
    ("Icon_App", (40, 90, 170, 255), 'Q'),
    ("Icon_Delete", (190, 30, 30, 255), 'X'),
    ("Icon_ErrorBox", (210, 40, 40, 255), '!'),
    ("Icon_KEL", (90, 90, 90, 255), 'K'),
    ("Icon_HelpBox", (30, 140, 70, 255), '?'),
    ("Icon_NetBox", (200, 120, 20, 255), 'N'),
    ("Icon_Paper", None, None),
    ("Icon_PersonWave", (120, 70, 160, 255), 'W'),
    ("Icon_Printer", (70, 70, 120, 255), 'P'),
    ("Icon_SmallX", None, None),
    ("Icon_Touch", (20, 130, 150, 255), 'T'),
]


def icons():
    os.makedirs(os.path.join(HERE, 'icons'), exist_ok=True)
    for name, colour, ch in ICONS:
        c = Canvas(32, 32)
        if name == "Icon_Paper":
            c.rect(7, 3, 25, 29, BLACK)
            c.rect(8, 4, 24, 28, WHITE)
            for y in range(8, 26, 4):
                c.rect(10, y, 22, y + 1, (90, 90, 90, 255))
        elif name == "Icon_SmallX":
            c.glyph('X', 11, 9, 2, BLACK)
        else:
            c.disc(16, 16, 15, colour)
            c.glyph(ch, 9, 6, 3, WHITE)
        c.png(os.path.join(HERE, 'icons', name + '.png'))


# The strip holds images 1 to 123, the positions the menus' toolbar buttons name. The images
# with a known use get their own letter; the others a letter and colour of their position.
KNOWN = {
    1: ('X', (190, 30, 30, 255)),     # exit
    9: ('O', (120, 70, 160, 255)),    # outliner
    10: ('Q', (40, 90, 170, 255)),    # query view
    12: ('?', (30, 140, 70, 255)),    # help
    19: ('S', (200, 120, 20, 255)),   # suggestion box
    25: ('L', (20, 130, 150, 255)),   # quick lists
    43: ('K', (90, 90, 90, 255)),     # toolkit
    88: ('W', (40, 90, 170, 255)),    # web resources
    104: ('P', (200, 120, 20, 255)),  # projects
    110: ('T', (70, 70, 120, 255)),   # topics
}
COLOURS = [(40, 90, 170, 255), (30, 140, 70, 255), (190, 30, 30, 255), (200, 120, 20, 255),
           (120, 70, 160, 255), (20, 130, 150, 255), (90, 90, 90, 255), (70, 70, 120, 255)]
LETTERS = "ABCDEFHKLNOPRSTUW+-<>*=!?"
RIBBON_SIZE = 123


def ribbon():
    os.makedirs(os.path.join(HERE, 'bitmaps'), exist_ok=True)
    c = Canvas(16 * RIBBON_SIZE, 16)
    for n in range(1, RIBBON_SIZE + 1):
        ch, colour = KNOWN.get(n, (LETTERS[n % len(LETTERS)], COLOURS[n % len(COLOURS)]))
        x = (n - 1) * 16
        c.rect(x + 1, 1, x + 15, 15, colour)
        c.glyph(ch, x + 5, 4, 1, WHITE)
    c.png(os.path.join(HERE, 'bitmaps', 'RIBBON16X16.png'))


if __name__ == '__main__':
    icons()
    ribbon()
