#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""cmake/make-ico.py: which images make an icon, and the icon's directory
(sizes smallest first, 256 written as 0, each entry's offset and length
leading to its image); a refused set leaves an icon already there as it was.

    make_ico_test.py cmake/make-ico.py"""
import importlib.util
import os
import struct
import sys
import tempfile


def png(width, height, tail=b""):
    """Just enough of a PNG for the packer: the signature and IHDR."""
    return (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" +
            struct.pack(">II", width, height) + b"\x08\x06\0\0\0" + tail)


def main(argv):
    spec = importlib.util.spec_from_file_location("make_ico", argv[1])
    make_ico = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(make_ico)
    passed = failed = 0

    def check(what, ok):
        nonlocal passed, failed
        if ok:
            passed += 1
        else:
            failed += 1
            print(f"make-ico: {what}", file=sys.stderr)

    # (images as (width, height), the refusal's words or None)
    cases = [
        ([(16, 16), (32, 32), (256, 256)], None),
        ([(256, 256), (48, 48), (16, 16)], None),
        ([(1, 1)], None),
        ([(16, 32)], "square"),
        ([(257, 257)], "1 to 256"),
        ([(0, 0)], "1 to 256"),
        ([(32, 32), (16, 16), (32, 32)], "same size"),
        ([], "no image"),
    ]
    for sizes, refused in cases:
        images = [(f"{w}x{h}.png", png(w, h, bytes([w % 256]) * 3)) for w, h in sizes]
        try:
            ico = make_ico.make_ico(images)
        except ValueError as error:
            check(f"{sizes}: refused ({error}), expected {refused or 'an icon'}",
                  refused is not None and refused in str(error))
            continue
        if refused is not None:
            check(f"{sizes}: made an icon, expected a refusal ({refused})", False)
            continue
        reserved, kind, count = struct.unpack_from("<HHH", ico)
        check(f"{sizes}: header {reserved} {kind} {count}", (reserved, kind, count) == (0, 1, len(sizes)))
        widths = []
        for i in range(count):
            w, h, colours, _, planes, bits, length, offset = struct.unpack_from(
                "<BBBBHHII", ico, 6 + 16 * i)
            side = w or 256
            widths.append(side)
            expected = png(side, side, bytes([side % 256]) * 3)
            check(f"{sizes}: entry {i} ({side}) leads to its image",
                  w == h and ico[offset:offset + length] == expected and (planes, bits) == (1, 32))
            if i == count - 1:
                check(f"{sizes}: the last image ends the file", offset + length == len(ico))
        check(f"{sizes}: smallest first: {widths}", widths == sorted(w for w, _ in sizes))
    check("a file that is no PNG is refused", _refuses(make_ico, [("a.gif", b"GIF89a" + bytes(30))], "not a PNG"))

    # The command: a refused set leaves the icon there as it was; a good one
    # replaces it and leaves nothing else beside it.
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "out.ico")
        with open(out, "wb") as f:
            f.write(b"old icon")
        bad = os.path.join(work, "bad.png")
        with open(bad, "wb") as f:
            f.write(png(16, 20))
        status = make_ico.main(["make-ico.py", out, bad])
        with open(out, "rb") as f:
            check("a refused set fails and keeps the icon there", status == 1 and f.read() == b"old icon")
        good = os.path.join(work, "good.png")
        with open(good, "wb") as f:
            f.write(png(16, 16))
        status = make_ico.main(["make-ico.py", out, good])
        with open(out, "rb") as f:
            check("a good set replaces the icon", status == 0 and f.read()[:4] == b"\0\0\1\0")
        check("nothing is left beside it", sorted(os.listdir(work)) == ["bad.png", "good.png", "out.ico"])
        check("no image named: usage", make_ico.main(["make-ico.py", out]) == 2)

    print(f"make-ico: {passed} passed, {failed} failed")
    return 1 if failed else 0


def _refuses(module, images, words):
    try:
        module.make_ico(images)
    except ValueError as error:
        return words in str(error)
    return False


if __name__ == "__main__":
    sys.exit(main(sys.argv))
