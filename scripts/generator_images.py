"""What every image generator of scripts/ writes its images with: an 8-bit PNG writer, the
conversion of a fraction to a byte, and a seeded random-number generator.

The PNG writer stores rows unfiltered and compresses them at zlib level 9, so the same pixels give
the same file on every run.
"""
import struct
import zlib

# PNG colour types by channel count: grey, RGB, RGBA.
_COLOUR_TYPES = {1: 0, 3: 2, 4: 6}


def png_bytes(width, height, channels, rows):
    """The bytes of an 8-bit PNG image. `rows` gives each row's bytes, top row first (channels 1 is
    grey, 3 RGB, 4 RGBA)."""
    colour_type = _COLOUR_TYPES[channels]
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter type none
        raw.extend(row)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def write_png(path, width, height, channels, row):
    """Writes an 8-bit PNG image to `path`; row(y) gives the bytes of row y."""
    with open(path, "wb") as out:
        out.write(png_bytes(width, height, channels, (row(y) for y in range(height))))


def write_png_pixels(path, width, height, channels, pixel):
    """Writes an 8-bit PNG image to `path`; pixel(x, y) gives a tuple of `channels` bytes."""
    def row(y):
        bytes_of_row = bytearray()
        for x in range(width):
            bytes_of_row.extend(pixel(x, y))
        return bytes_of_row

    write_png(path, width, height, channels, row)


def byte(v):
    """A fraction in [0, 1] as a byte, rounded, values outside clamped."""
    return max(0, min(255, int(round(v * 255))))


class Generator:
    """A linear congruential generator in a fixed state: the same numbers on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (1664525 * self.state + 1013904223) & 0xFFFFFFFF
        return self.state / 4294967296.0
