#!/usr/bin/python3
# Reads the main window of the running program over AT-SPI, as a screen reader
# does: the prompt label's text, the result box's text and whether the
# don't-stop box is ticked.
# Usage: plan_atspi.py wait CHECK   re-reads the window until the Python
#                                   expression CHECK holds (over `label`,
#                                   `result` and `nonstop`), for up to 20 s;
#                                   prints the window as last read, and fails
#                                   when CHECK never held.
import sys
import time

import pyatspi

from atspi_tree import nodes


def read_window():
    """The main window as (label, result, nonstop), or None when it is not on the bus."""
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "vocab-drill":
            continue
        label = result = nonstop = None
        for node in nodes(app):
            role = node.getRoleName()
            if role == "label" and "字母数：" in (node.name or ""):
                label = node.name
            elif role == "text" and result is None and not node.getState().contains(pyatspi.STATE_EDITABLE):
                result = node.queryText().getText(0, -1)
            elif role == "check box":
                nonstop = node.getState().contains(pyatspi.STATE_CHECKED)
        if label is not None and result is not None and nonstop is not None:
            return label, result.replace("\r", ""), nonstop
    return None


def main():
    if len(sys.argv) != 3 or sys.argv[1] != "wait":
        sys.exit("usage: plan_atspi.py wait CHECK")
    check = sys.argv[2]
    seen = None
    deadline = time.time() + 20
    while time.time() < deadline:
        try:
            seen = read_window()
        except Exception:  # a node that went away while it was read
            seen = None
        if seen is not None:
            label, result, nonstop = seen
            if eval(check, {}, {"label": label, "result": result, "nonstop": nonstop}):
                print("label=%r result=%r nonstop=%r" % seen)
                return
        time.sleep(0.2)
    sys.exit("never held: %s\nlast read: %r" % (check, seen))


main()
