#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The resources of the Windows executables, read from their .rsrc section:
a version resource saying the project's version and the file's own name, a
manifest (Common Controls 6, asInvoker, per-monitor v2 DPI awareness with
the system-aware fallback) and an icon group whose every image is there in
the size the group says, 16 to 256 pixels.

    pe_resources_test.py VERSION EXE... [--bare EXE]

Each EXE must pass. Then the checks are tried on faults: the first EXE's
resources with one thing broken at a time, and the --bare EXE, built
without resources; each must fail for its reason."""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
REQUIRED_ICON_SIZES = {16, 32, 48, 256}


class Fault(Exception):
    pass


def read_resources(data):
    """{type: {name or id: bytes}} from a PE file's resource directory,
    the first language of each."""
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe : pe + 4] != b"PE\0\0":
        raise Fault("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0 or rsrc_size == 0:
        raise Fault("no resources")
    table = optional + optional_size
    spans = []
    for i in range(sections):
        size, rva, raw_size, raw = struct.unpack_from("<8xIIII", data, table + 40 * i)
        spans.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise Fault(f"RVA {rva:#x} is in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + directory + 16 + 8 * i)
            if name & 0x80000000:
                at = base + (name & 0x7FFFFFFF)
                (length,) = struct.unpack_from("<H", data, at)
                name = data[at + 2 : at + 2 + 2 * length].decode("utf-16-le")
            yield name, target

    resources = {}
    for kind, types in entries(0):
        for name, languages in entries(types & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", data, base + leaf)
            at = offset(rva)
            resources.setdefault(kind, {})[name] = data[at : at + size]
    return resources


def version_nodes(data, at=0):
    """The nodes of a VS_VERSIONINFO tree as (key, value bytes, is text)."""
    length, value_length, is_text = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end : key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6 : key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if is_text else value_length
    yield key, data[value_at : value_at + value_size], is_text
    child = (value_at + value_size + 3) & ~3
    while child < end:
        (child_length,) = struct.unpack_from("<H", data, child)
        if child_length == 0:
            break
        yield from version_nodes(data, child)
        child = (child + child_length + 3) & ~3


def check_version(resources, version, exe_name):
    blob = resources.get(RT_VERSION, {}).get(1)
    if blob is None:
        raise Fault("no version resource")
    strings = {}
    fixed = None
    for key, value, is_text in version_nodes(blob):
        if key == "VS_VERSION_INFO":
            fixed = value
        elif is_text:
            strings[key] = value.decode("utf-16-le").rstrip("\0")
    if fixed is None or len(fixed) < 52 or struct.unpack_from("<I", fixed)[0] != 0xFEEF04BD:
        raise Fault("no fixed version information")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)
    major, minor, patch = (int(part) for part in version.split("."))
    want = ((major << 16) | minor, patch << 16)
    if (file_ms, file_ls) != want or (product_ms, product_ls) != want:
        raise Fault(f"the fixed version is not {version}.0")
    for key, expected in (
        ("FileVersion", version),
        ("ProductVersion", version),
        ("OriginalFilename", exe_name),
        ("ProductName", "Import Bank Statement"),
    ):
        if strings.get(key) != expected:
            raise Fault(f"{key} is {strings.get(key)!r}, not {expected!r}")


def check_manifest(resources):
    blob = resources.get(RT_MANIFEST, {}).get(1)
    if blob is None:
        raise Fault("no manifest")
    root = ET.fromstring(blob)
    asm1, asm3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"
    controls = [
        identity
        for identity in root.iter(asm1 + "assemblyIdentity")
        if identity.get("name") == "Microsoft.Windows.Common-Controls"
    ]
    if [identity.get("version") for identity in controls] != ["6.0.0.0"]:
        raise Fault("the manifest does not ask for Common Controls 6")
    levels = [element.get("level") for element in root.iter(asm3 + "requestedExecutionLevel")]
    if levels != ["asInvoker"]:
        raise Fault(f"the execution level is {levels}, not asInvoker")
    settings = {}
    for element in root.iter():
        for name in ("dpiAware", "dpiAwareness"):
            if element.tag.endswith("}" + name):
                settings[name] = (element.text or "").strip()
    awareness = [part.strip() for part in settings.get("dpiAwareness", "").split(",")]
    if awareness[0] != "PerMonitorV2":
        raise Fault("the manifest does not make it per-monitor (v2) DPI aware")
    if settings.get("dpiAware", "").lower() != "true":
        raise Fault("the manifest has no system-aware fallback (dpiAware true)")


def check_icon(resources):
    groups = resources.get(RT_GROUP_ICON, {})
    if not groups:
        raise Fault("no icon group")
    group = next(iter(groups.values()))
    reserved, kind, count = struct.unpack_from("<HHH", group)
    if reserved != 0 or kind != 1 or len(group) < 6 + 14 * count:
        raise Fault("the icon group is malformed")
    images = resources.get(RT_ICON, {})
    sizes = set()
    for i in range(count):
        width, height, _, _, _, _, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        width, height = width or 256, height or 256
        image = images.get(icon_id)
        if image is None or len(image) != size:
            raise Fault(f"the {width}x{height} image of the icon group is missing")
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            drawn = struct.unpack_from(">II", image, 16)
        else:  # a BITMAPINFOHEADER, its height doubled for the mask
            bitmap_width, bitmap_height = struct.unpack_from("<ii", image, 4)
            drawn = (bitmap_width, bitmap_height // 2)
        if drawn != (width, height):
            raise Fault(f"the icon group's {width}x{height} image is {drawn[0]}x{drawn[1]}")
        sizes.add(width)
    missing = REQUIRED_ICON_SIZES - sizes
    if missing:
        raise Fault(f"the icon has no image of {sorted(missing)} pixels")


def check(resources, version, exe_name):
    check_version(resources, version, exe_name)
    check_manifest(resources)
    check_icon(resources)


def replaced(resources, kind, old, new):
    copy = {k: dict(v) for k, v in resources.items()}
    copy[kind][1] = copy[kind][1].replace(old, new)
    return copy


def without(resources, kind, name=None):
    copy = {k: dict(v) for k, v in resources.items()}
    if name is None:
        del copy[kind]
    else:
        del copy[kind][name]
    return copy


def group_entry_width(resources, width):
    """The first image of the icon group said to be WIDTH pixels wide."""
    copy = {k: dict(v) for k, v in resources.items()}
    name, group = next(iter(copy[RT_GROUP_ICON].items()))
    copy[RT_GROUP_ICON][name] = group[:6] + bytes([width % 256]) + group[7:]
    return copy


def group_without_size(resources, width):
    """The icon group with its entry for WIDTH left out."""
    copy = {k: dict(v) for k, v in resources.items()}
    name, group = next(iter(copy[RT_GROUP_ICON].items()))
    (count,) = struct.unpack_from("<H", group, 4)
    kept = [group[6 + 14 * i : 20 + 14 * i] for i in range(count) if group[6 + 14 * i] != width % 256]
    copy[RT_GROUP_ICON][name] = group[:4] + struct.pack("<H", len(kept)) + b"".join(kept)
    return copy


def utf16(text):
    return text.encode("utf-16-le")


def main(argv):
    args = argv[1:]
    bare = None
    if "--bare" in args:
        i = args.index("--bare")
        bare = args[i + 1]
        del args[i : i + 2]
    if len(args) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    version, exes = args[0], args[1:]
    passed = failed = 0

    def outcome(what, fault, expected):
        nonlocal passed, failed
        if (fault is None and expected is None) or (
            fault is not None and expected is not None and expected in str(fault)
        ):
            passed += 1
        else:
            failed += 1
            print(f"resources: {what}: {fault or 'passes'}, expected {expected or 'a pass'}",
                  file=sys.stderr)

    def run(resources, *check_args):
        try:
            check(resources, *check_args)
        except Fault as fault:
            return fault
        return None

    parsed = {}
    for exe in exes:
        name = exe.replace("\\", "/").rsplit("/", 1)[-1]
        with open(exe, "rb") as f:
            try:
                parsed[exe] = read_resources(f.read())
            except Fault as fault:
                outcome(exe, fault, None)
                continue
        outcome(exe, run(parsed[exe], version, name), None)

    if exes[0] in parsed:
        real = parsed[exes[0]]
        name = exes[0].replace("\\", "/").rsplit("/", 1)[-1]
        major, minor, patch = version.split(".")
        other_version = f"{major}.{minor}.{int(patch) + 1}"
        faults = [
            ("no version resource", without(real, RT_VERSION), version, "no version resource"),
            ("another version", real, other_version, "the fixed version is not"),
            ("a string version of its own",
             replaced(real, RT_VERSION, utf16(version + "\0"), utf16(other_version + "\0")),
             version, "FileVersion"),
            ("no manifest", without(real, RT_MANIFEST), version, "no manifest"),
            ("Common Controls 5", replaced(real, RT_MANIFEST, b'"6.0.0.0"', b'"5.8.0.0"'),
             version, "Common Controls 6"),
            ("an administrator's rights",
             replaced(real, RT_MANIFEST, b'"asInvoker"', b'"requireAdministrator"'),
             version, "not asInvoker"),
            ("DPI awareness per monitor (v1) only",
             replaced(real, RT_MANIFEST, b">PerMonitorV2<", b">PerMonitor<"),
             version, "per-monitor (v2)"),
            ("no system-aware fallback",
             replaced(real, RT_MANIFEST, b">true</dpiAware>", b">false</dpiAware>"),
             version, "system-aware fallback"),
            ("no icon group", without(real, RT_GROUP_ICON), version, "no icon group"),
            ("an icon image missing",
             without(real, RT_ICON, next(iter(real.get(RT_ICON, {0: b""})))),
             version, "is missing"),
            ("an icon image of another size", group_entry_width(real, 17),
             version, "image is"),
            ("no 256-pixel image", group_without_size(real, 256), version, "[256] pixels"),
        ]
        for what, resources, check_version_as, expected in faults:
            outcome(f"fault '{what}'", run(resources, check_version_as, name), expected)
        # The name is the file's own: another program's resources fail.
        for exe in exes[1:]:
            other = exe.replace("\\", "/").rsplit("/", 1)[-1]
            if other != name and exe in parsed:
                outcome(f"{other}'s resources for {name}", run(parsed[exe], version, name),
                        "OriginalFilename")
    if bare:
        with open(bare, "rb") as f:
            try:
                read_resources(f.read())
                fault = None
            except Fault as error:
                fault = error
        outcome(f"{bare}, built without resources", fault, "no resources")

    print(f"resources: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
