#!/usr/bin/env python3
"""Draws the programs' icons (32 x 32, 16 colours) as .ico files; run by hand when a
picture changes: python3 tools/make-icons.py. SETUP's icon is a floppy disk, MAIN's
the same disk with a book on it."""
import struct
import sys

# The 16-colour VGA palette (blue, green, red, reserved).
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, NAVY, GREY, DARK, WHITE, RED, TEAL = 0, 4, 7, 8, 15, 1, 3


def floppy():
    px = [[None] * 32 for _ in range(32)]
    for y in range(3, 29):
        for x in range(3, 29):
            px[y][x] = NAVY
    for y in range(3, 12):
        for x in range(9, 23):
            px[y][x] = GREY
    for y in range(4, 11):
        for x in range(17, 21):
            px[y][x] = NAVY
    for y in range(16, 28):
        for x in range(6, 26):
            px[y][x] = WHITE
    for y in (19, 22, 25):
        for x in range(8, 24):
            px[y][x] = DARK
    for x in range(3, 29):
        px[28][x] = BLACK
    for y in range(3, 29):
        px[y][28] = BLACK
    return px


def book(px):
    for y in range(13, 27):
        for x in range(14, 27):
            px[y][x] = RED if x > 15 else BLACK
    for y in range(15, 25, 3):
        for x in range(18, 25):
            px[y][x] = WHITE
    return px


def ico(px):
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, 32 * 32 // 2 + 32 * 4, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (b, g, r) in PALETTE)
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(32)):
        row = [px[y][x] if px[y][x] is not None else 0 for x in range(32)]
        xor += bytes((row[x] << 4) | row[x + 1] for x in range(0, 32, 2))
        bits = 0
        for x in range(32):
            bits = (bits << 1) | (1 if px[y][x] is None else 0)
        mask += struct.pack('>I', bits)
    image = header + palette + bytes(xor) + bytes(mask)
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(image), 22) + image


root = sys.argv[1] if len(sys.argv) > 1 else '.'
open(f'{root}/setup/setup.ico', 'wb').write(ico(floppy()))
open(f'{root}/main/main.ico', 'wb').write(ico(book(floppy())))
