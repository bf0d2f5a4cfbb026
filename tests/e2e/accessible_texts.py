#!/usr/bin/python3
"""Prints what a screen reader finds in one program's windows, one object a
line: role, name and description separated by tabs; with --extents, then
where the object is on the screen: x, y, width and height.

usage: accessible_texts.py APPLICATION-NAME [--extents]
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, extents, depth=0):
    if node is None or depth > 40:
        return
    try:
        line = f"{node.get_role_name()}\t{node.get_name()}\t{node.get_description()}"
        if extents:
            box = node.get_extents(Atspi.CoordType.SCREEN)
            line += f"\t{box.x}\t{box.y}\t{box.width}\t{box.height}"
        print(line)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), extents, depth + 1)
    except gi.repository.GLib.Error:
        pass  # the window changed while it was read


def main():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == sys.argv[1]:
            walk(app, "--extents" in sys.argv[2:])
            return 0
    print(f"no application called {sys.argv[1]!r} on the accessibility bus", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
