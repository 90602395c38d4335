#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Packs square PNG images into one Windows icon file, each image stored as
PNG (which Windows reads in icons since Vista), smallest first.

    make-ico.py OUT.ico IMAGE.png...

The icon is written beside OUT under another name and then renamed, so a
failure leaves no half-written icon behind."""
import os
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    """The width and height a PNG's IHDR chunk gives."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise ValueError(f"{name} is not a PNG image")
    return struct.unpack(">II", data[16:24])


def make_ico(images):
    """The bytes of an icon holding the PNG images given as (name, bytes)."""
    entries = []
    for name, data in images:
        width, height = png_size(data, name)
        if width != height or not 1 <= width <= 256:
            raise ValueError(f"{name} is {width}x{height}: an icon image is square, 1 to 256 pixels")
        entries.append((width, data))
    entries.sort(key=lambda entry: entry[0])
    sizes = [size for size, _ in entries]
    if len(set(sizes)) != len(sizes):
        raise ValueError(f"two images of the same size: {sizes}")
    if not entries:
        raise ValueError("no image")
    # ICONDIR, then one ICONDIRENTRY (16 bytes) per image, then the images.
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for size, data in entries:
        side = size % 256  # 256 is written as 0
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in entries)


def main(argv):
    if len(argv) < 3:
        print("usage: make-ico.py OUT.ico IMAGE.png...", file=sys.stderr)
        return 2
    out = argv[1]
    images = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            images.append((name, f.read()))
    try:
        ico = make_ico(images)
    except ValueError as error:
        print(f"make-ico.py: {error}", file=sys.stderr)
        return 1
    work = out + ".new"
    with open(work, "wb") as f:
        f.write(ico)
    os.replace(work, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
