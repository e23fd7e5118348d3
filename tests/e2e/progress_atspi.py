#!/usr/bin/python3
# Reads the running program over AT-SPI, as a screen reader does.
# Usage: progress_atspi.py dump TITLE TEXT  waits for the window TITLE to show
#                                           TEXT, then prints its tree, one
#                                           "role<TAB>name<TAB>description" a line
import sys
import time

import pyatspi

from atspi_tree import nodes


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return [app for app in desktop if app is not None]


def find(predicate, timeout=15.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for app in applications():
            for node in nodes(app):
                try:
                    if predicate(node):
                        return node
                except Exception:
                    pass
        time.sleep(0.3)
    return None


def main():
    command = sys.argv[1]
    if command == "dump":
        title, text = sys.argv[2], sys.argv[3]
        frame = find(lambda n: n.name == title and n.getRoleName() != "application")
        if frame is None:
            sys.exit("no window named " + title)
        if find(lambda n: text in (n.name or ""), 20.0) is None:
            sys.exit("the window never showed " + text)
        for node in nodes(frame):
            print("%s\t%s\t%s" % (node.getRoleName(), node.name or "", node.description or ""))
    else:
        sys.exit("unknown command " + command)


main()
