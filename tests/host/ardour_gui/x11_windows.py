#!/usr/bin/env python3
"""Finds a plug-in window of a host in the output of `xwininfo -root -tree`.

  x11_windows.py TREE.txt TITLE WIDTH HEIGHT

TITLE is part of the name of the host's top-level window for the plug-in. Prints one line:
  editor ID TOPLEVEL_ID    the deepest window of WIDTH x HEIGHT inside that top-level (the plug-in's view)
  other TOPLEVEL_ID WxH    the top-level is there but holds no such window (the host's own controls)
  none                     no such top-level yet
"""
import re
import sys

LINE = re.compile(r"^(\s+)(0x[0-9a-f]+) (.*?)  (\d+)x(\d+)\+(-?\d+)\+(-?\d+)  \+(-?\d+)\+(-?\d+)$")


def windows(text):
    """(depth, id, name, width, height), depth by indentation, in the order xwininfo lists them."""
    out = []
    for line in text.splitlines():
        m = LINE.match(line)
        if m:
            name = m.group(3)
            title = re.match(r'^"(.*)":', name)
            out.append((len(m.group(1)), m.group(2), title.group(1) if title else "", int(m.group(4)),
                        int(m.group(5))))
    return out


def main():
    tree, title, width, height = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    with open(tree, encoding="utf-8", errors="replace") as f:
        listed = windows(f.read())
    other = None
    for k, (depth, wid, name, w, h) in enumerate(listed):
        if title not in name:
            continue
        # The host's frame around the view may take the view's size too: the deepest window is the view.
        found = None
        for sub_depth, sub_id, _, sub_w, sub_h in listed[k + 1:]:
            if sub_depth <= depth:
                break
            if (sub_w, sub_h) == (width, height) and (found is None or sub_depth > found[0]):
                found = (sub_depth, sub_id)
        if found:
            print("editor", found[1], wid)
            return
        other = other or "other %s %dx%d" % (wid, w, h)
    print(other or "none")


main()
