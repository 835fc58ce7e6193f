#!/usr/bin/env python3
"""Points a linked program's load-configuration directory at its `_load_config_used`.

GNU ld keeps a defined `_load_config_used` but leaves the directory empty, so Windows never reads
the structure (its dependent-load flags among others). This fills the directory from the address
the linker's map gives the symbol, and the header's checksum again. The same input gives the same
bytes, so the build stays reproducible; a program is signed after this step.

    scripts/fill-load-config.py PROGRAM.exe PROGRAM.map
"""
import re
import struct
import sys

LOAD_CONFIG = 10


def fail(message):
    sys.exit(f"fill-load-config: {message}")


def symbol_address(map_path):
    pattern = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+_load_config_used\s*$")
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = pattern.match(line)
            if match:
                return int(match.group(1), 16)
    fail(f"no _load_config_used in {map_path}")


def checksum(image, checksum_at):
    total = 0
    data = image[:checksum_at] + b"\0\0\0\0" + image[checksum_at + 4:]
    if len(data) % 2:
        data += b"\0"
    for (word,) in struct.iter_unpack("<H", data):
        total += word
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        fail("usage: fill-load-config.py PROGRAM.exe PROGRAM.map")
    program, map_path = sys.argv[1:]
    with open(program, "rb") as f:
        image = bytearray(f.read())
    (nt,) = struct.unpack_from("<I", image, 0x3C)
    if image[:2] != b"MZ" or image[nt:nt + 4] != b"PE\0\0":
        fail(f"{program} is not a Windows program")
    optional = nt + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        fail(f"{program} is not a 64-bit program")
    (image_base,) = struct.unpack_from("<Q", image, optional + 24)
    rva = symbol_address(map_path) - image_base
    sections, count = optional + struct.unpack_from("<H", image, nt + 20)[0], struct.unpack_from("<H", image, nt + 6)[0]
    for i in range(count):
        _, virtual_size, address, raw_size, raw_at = struct.unpack_from("<8sIIII", image, sections + 40 * i)
        if address <= rva < address + max(virtual_size, raw_size):
            at = raw_at + rva - address
            break
    else:
        fail(f"_load_config_used lies in no section of {program}")
    (size,) = struct.unpack_from("<I", image, at)
    if size < 80:
        fail(f"_load_config_used in {program} is too small ({size} bytes) to hold the dependent-load flags")
    struct.pack_into("<II", image, optional + 112 + 8 * LOAD_CONFIG, rva, size)
    struct.pack_into("<I", image, optional + 64, checksum(image, optional + 64))
    with open(program, "r+b") as f:
        f.write(image)


main()
