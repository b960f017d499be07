"""Prints the accessibility tree of the running program as a screen reader
sees it over AT-SPI: one line per object, indented by depth, with its role,
name and description."""
import sys
import time

import pyatspi


def walk(node, depth, out):
    try:
        role = node.getRoleName()
        name = node.name or ""
        description = node.description or ""
    except Exception:  # an object that went away while we read it
        return
    out.append("%s%s|%s|%s" % ("  " * depth, role, name.replace("\n", "\\n"),
                                description.replace("\n", "\\n")))
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    wanted = sys.argv[1] if len(sys.argv) > 1 else "fotrina"
    # The program joins the accessibility bus a moment after it starts.
    for _ in range(100):
        desktop = pyatspi.Registry.getDesktop(0)
        lines = []
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name.lower() == wanted.lower():
                walk(app, 0, lines)
        if len(lines) > 1:
            print("\n".join(lines))
            return 0
        time.sleep(0.1)
    return 1


if __name__ == "__main__":
    sys.exit(main())
