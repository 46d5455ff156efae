"""The resources of a PE file as the loader finds them, for the tests that
read QM47.exe's manifest and icon out of the executable itself."""

import struct


def resources(data):
    """{(type, name): bytes} of a PE file's resources, their first language
    each. A type or name is its number, or its string when it has one
    (MAINICON)."""
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    assert data[pe_offset:pe_offset + 4] == b"PE\0\0", "not a PE file"
    sections, optional_size = struct.unpack_from("<H12xH", data, pe_offset + 6)
    optional = pe_offset + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    assert magic == 0x10B, "not a PE32 file"
    resource_rva, _ = struct.unpack_from("<II", data, optional + 96 + 2 * 8)
    table = optional + optional_size
    spans = []
    for index in range(sections):
        size, address, _, raw = struct.unpack_from("<IIII", data, table + 40 * index + 8)
        spans.append((address, size, raw))

    def at(rva):
        for address, size, raw in spans:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} is in no section")

    root = at(resource_rva)

    def name_of(field):
        if not field & 0x80000000:
            return field
        text = root + (field & 0x7FFFFFFF)
        (length,) = struct.unpack_from("<H", data, text)
        return data[text + 2:text + 2 + 2 * length].decode("utf-16-le")

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for index in range(named + numbered):
            name, target = struct.unpack_from("<II", data, directory + 16 + 8 * index)
            yield name_of(name), target

    found = {}
    for kind, types in entries(root):
        for identifier, languages in entries(root + (types & 0x7FFFFFFF)):
            _, leaf = next(entries(root + (languages & 0x7FFFFFFF)))
            rva, size = struct.unpack_from("<II", data, root + leaf)
            found[(kind, identifier)] = data[at(rva):at(rva) + size]
    return found
