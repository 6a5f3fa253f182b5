#!/usr/bin/env python3
"""Writes the Border feature's tiles as square baseline JPEG images.

Deterministic: the same files come out on every run (numpy only; the JPEG encoder below is a
plain baseline encoder with the standard Huffman tables). Every tile is 256 x 256 RGB; the two
solid tiles make the default border (white in front, black behind), the others are patterns the
border effect lays along the edges, mirrors and flips.

    /usr/bin/python3 scripts/generate_border_images.py resources
"""
import os
import struct

import numpy as np
from generator_args import output_folder

SIDE = 256
QUALITY = 92

ZIGZAG = np.array([
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14,
    21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60,
    61, 54, 47, 55, 62, 63])

LUMA_Q = np.array([
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
    51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121,
    120, 101, 72, 92, 95, 98, 112, 100, 103, 99])
CHROMA_Q = np.array([
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99,
    99, 99, 99, 99] + [99] * 32)

# The standard Huffman tables of baseline JPEG (ITU-T T.81): code counts per length, then values.
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
    0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
    0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
    0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
    0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
    0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
    0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa])
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13, 0x22,
    0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1,
    0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36,
    0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a,
    0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba,
    0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda,
    0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa])


def scaled_table(table):
    scale = 5000 / QUALITY if QUALITY < 50 else 200 - 2 * QUALITY
    return np.clip((table * scale + 50) // 100, 1, 255).astype(np.int64)


def huffman_codes(spec):
    counts, values = spec
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


DCT = np.array([[(np.sqrt(1 / 8) if u == 0 else np.sqrt(2 / 8)) * np.cos((2 * x + 1) * u * np.pi / 16)
                 for x in range(8)] for u in range(8)])


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, code, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc = self.count = 0

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


def magnitude(value):
    size = int(abs(value)).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def encode_jpeg(path, rgb):
    height, width, _ = rgb.shape
    assert height % 8 == 0 and width % 8 == 0
    f = rgb.astype(np.float64)
    ycc = np.stack([
        0.299 * f[..., 0] + 0.587 * f[..., 1] + 0.114 * f[..., 2],
        -0.168736 * f[..., 0] - 0.331264 * f[..., 1] + 0.5 * f[..., 2] + 128,
        0.5 * f[..., 0] - 0.418688 * f[..., 1] - 0.081312 * f[..., 2] + 128], axis=-1) - 128
    tables = [scaled_table(LUMA_Q), scaled_table(CHROMA_Q)]
    dc = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    bits = BitWriter()
    previous = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                t = 0 if c == 0 else 1
                block = DCT @ ycc[by:by + 8, bx:bx + 8, c] @ DCT.T
                q = np.round(block.flatten() / tables[t]).astype(np.int64)[ZIGZAG]
                size, value = magnitude(int(q[0]) - previous[c])
                previous[c] = int(q[0])
                bits.write(*dc[t][size])
                if size:
                    bits.write(value, size)
                run = 0
                for coefficient in q[1:]:
                    coefficient = int(coefficient)
                    if coefficient == 0:
                        run += 1
                        continue
                    while run > 15:
                        bits.write(*ac[t][0xF0])
                        run -= 16
                    size, value = magnitude(coefficient)
                    bits.write(*ac[t][(run << 4) | size])
                    bits.write(value, size)
                    run = 0
                if run:
                    bits.write(*ac[t][0x00])
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    data = bytearray(b"\xff\xd8")
    data += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for index, table in enumerate(tables):
        data += segment(0xDB, bytes([index]) + bytes(int(v) for v in table[ZIGZAG]))
    data += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for klass, index, spec in ((0, 0, DC_LUMA), (1, 0, AC_LUMA), (0, 1, DC_CHROMA), (1, 1, AC_CHROMA)):
        data += segment(0xC4, bytes([(klass << 4) | index]) + bytes(spec[0]) + bytes(spec[1]))
    data += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    data += bits.out + b"\xff\xd9"
    with open(path, "wb") as out:
        out.write(data)


def grid():
    y, x = np.mgrid[0:SIDE, 0:SIDE].astype(np.float64)
    return (x + 0.5) / SIDE, (y + 0.5) / SIDE


def smooth_step(edge0, edge1, v):
    t = np.clip((v - edge0) / (edge1 - edge0), 0, 1)
    return t * t * (3 - 2 * t)


def mix(a, b, t):
    a, b = np.array(a, np.float64), np.array(b, np.float64)
    return a + (b - a) * t[..., None]


def solid(value):
    return np.full((SIDE, SIDE, 3), value, np.float64)


def stripes():
    x, y = grid()
    v = np.sin((x + y) * np.pi * 8)
    return mix((40, 40, 46), (235, 232, 224), smooth_step(-0.15, 0.15, v))


def dots():
    x, y = grid()
    fx, fy = (x * 4) % 1 - 0.5, (y * 4) % 1 - 0.5
    d = np.hypot(fx, fy)
    return mix((245, 243, 238), (30, 30, 36), 1 - smooth_step(0.22, 0.26, d))


def waves():
    x, y = grid()
    v = np.sin((y + 0.06 * np.sin(x * np.pi * 6)) * np.pi * 10)
    return mix((28, 52, 78), (226, 236, 242), smooth_step(-0.3, 0.3, v))


def checks():
    x, y = grid()
    c = ((np.floor(x * 8) + np.floor(y * 8)) % 2)
    return mix((250, 250, 250), (20, 20, 20), c)


def rope():
    x, y = grid()
    strand = np.sin((x * 6 - y * 2) * np.pi * 2) * 0.5 + 0.5
    shade = 0.55 + 0.45 * np.cos((y - 0.5) * np.pi)
    return mix((96, 70, 40), (222, 196, 150), strand * shade)


def marble():
    x, y = grid()
    v = np.sin((x * 3 + 0.8 * np.sin(y * np.pi * 4) + 0.4 * np.sin(x * np.pi * 10 + y * 3)) * np.pi)
    return mix((70, 74, 80), (238, 236, 232), smooth_step(-0.8, 0.9, v))


TILES = {
    "BorderSolidWhite.jpg": lambda: solid(255),
    "BorderSolidBlack.jpg": lambda: solid(0),
    "BorderStripes.jpg": stripes,
    "BorderDots.jpg": dots,
    "BorderWaves.jpg": waves,
    "BorderChecks.jpg": checks,
    "BorderRope.jpg": rope,
    "BorderMarble.jpg": marble,
}


def main():
    folder = output_folder(__doc__, "resources")
    for name, make in TILES.items():
        encode_jpeg(os.path.join(folder, name), np.clip(np.round(make()), 0, 255).astype(np.uint8))


if __name__ == "__main__":
    main()
