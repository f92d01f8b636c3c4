"""Pictures and files the service hands out: banner, QR codes, the update file."""

import io
import struct
import zlib

import qrcode
from qrcode.image.pure import PyPNGImage

BANNER_WIDTH = 468
BANNER_HEIGHT = 60
# Clickable halves of the banner: (left, top, right, bottom, colour)
BANNER_AREAS = [(0, 0, 234, 60, (0x2E, 0x7D, 0x32)), (234, 0, 468, 60, (0x15, 0x65, 0xC0))]


def png_rgb(width, height, pixel):
    """A truecolour PNG; pixel(x, y) gives an (r, g, b) triple."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)   # filter: none
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def banner_png():
    """Two coloured halves (the two areas) with a light frame around each."""
    def pixel(x, y):
        for left, top, right, bottom, colour in BANNER_AREAS:
            if left <= x < right and top <= y < bottom:
                if x in (left, right - 1) or y in (top, bottom - 1):
                    return (0xEE, 0xEE, 0xEE)
                return colour
        return (0, 0, 0)
    return png_rgb(BANNER_WIDTH, BANNER_HEIGHT, pixel)


def qr_png(text):
    img = qrcode.make(text, image_factory=PyPNGImage, border=2)
    out = io.BytesIO()
    img.save(out)
    return out.getvalue()


UPDATE_HEAD = (b"#!/bin/sh\n"
               b"# Update file of the Grabwire service stand-in. It installs nothing.\n"
               b"echo 'Grabwire stand-in update: nothing to install'\n"
               b"exit 0\n")


def update_file(size):
    """A harmless shell script of exactly size bytes (padded with comment lines)."""
    line = b"#" * 63 + b"\n"
    data = bytearray(UPDATE_HEAD)
    while len(data) < size:
        data += line
    return bytes(data[:size])
