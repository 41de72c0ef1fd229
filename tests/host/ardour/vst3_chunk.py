#!/usr/bin/env python3
"""Reads or changes the component state inside the base64 VST3 preset that Ardour keeps in a session file.

  vst3_chunk.py SESSION.ardour show             prints the tokens of the component state
  vst3_chunk.py SESSION.ardour set KEY VALUE    sets a state pair in it (the key must be present)
"""
import base64
import re
import struct
import sys


def parse(blob):
    # 'VST3', version, 32-character class id, offset of the chunk list; the list: 'List', count, entries of
    # (4-byte id, 64-bit offset, 64-bit size).
    assert blob[:4] == b"VST3", "not a VST3 preset"
    list_at = struct.unpack_from("<q", blob, 40)[0]
    assert blob[list_at:list_at + 4] == b"List"
    count = struct.unpack_from("<i", blob, list_at + 4)[0]
    entries = []
    for k in range(count):
        at = list_at + 8 + k * 20
        entries.append((blob[at:at + 4], *struct.unpack_from("<qq", blob, at + 4)))
    return blob[:40], {cid: blob[off:off + size] for cid, off, size in entries}, [e[0] for e in entries]


def build(header, parts, order):
    body = b""
    offsets = {}
    for cid in order:
        offsets[cid] = 48 + len(body)
        body += parts[cid]
    chunk_list = b"List" + struct.pack("<i", len(order))
    for cid in order:
        chunk_list += cid + struct.pack("<qq", offsets[cid], len(parts[cid]))
    return header + struct.pack("<q", 48 + len(body)) + body + chunk_list


def main():
    path, command = sys.argv[1], sys.argv[2]
    text = open(path, encoding="utf-8").read()
    match = re.search(r'(type="vst3".*?<chunk>)([^<]*)(</chunk>)', text, re.S)
    assert match, "no VST3 chunk in the session"
    header, parts, order = parse(base64.b64decode(match.group(2)))
    component = parts[b"Comp"]
    if command == "show":
        for token in component.split(b"\0"):
            print(token.decode("utf-8", "replace"))
        return
    key, value = sys.argv[3].encode(), sys.argv[4].encode()
    tokens = component.split(b"\0")
    k = tokens.index(key)
    tokens[k + 1] = value
    parts[b"Comp"] = b"\0".join(tokens)
    blob = base64.b64encode(build(header, parts, order)).decode()
    open(path, "w", encoding="utf-8").write(text[:match.start(2)] + blob + text[match.end(2):])


if __name__ == "__main__":
    main()
