"""A screen reader of its own process: walks the program's reading pane over
the accessibility bus every 10 ms, asking each node for its children by
index, its name, role and state, as a screen reader reading the pane does,
until the file named on the command line appears. Prints how many nodes it
reached.

  pane_walker.py STOP_FILE [PANE_NAME]
"""
import os
import sys
import time

import pyatspi


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "quenrak":
            return app
    return None


def panes(node, name, depth=0):
    """The nodes named `name` (the conversation columns) under `node`."""
    found = []
    if node is None or depth > 25:
        return found
    try:
        if node.name == name:
            return [node]
        for i in range(min(node.childCount, 60)):
            found += panes(node.getChildAtIndex(i), name, depth + 1)
    except Exception:
        pass
    return found


def walk(node, depth=0):
    if node is None or depth > 30:
        return 0
    count = 1
    try:
        _ = node.name, node.getRole(), node.getState()
        for i in range(min(node.childCount, 200)):
            count += walk(node.getChildAtIndex(i), depth + 1)
    except Exception:
        pass  # a node that went between two questions
    return count


def main():
    stop = sys.argv[1]
    name = sys.argv[2] if len(sys.argv) > 2 else "Conversation"
    reached = 0
    found = []
    looked = 0.0
    while not os.path.exists(stop):
        # Looked for again now and then: a reading window or a new page may
        # have made its own columns.
        if time.monotonic() - looked > 1.0:
            found = []
        if not found:
            looked = time.monotonic()
            app = program()
            found = panes(app, name) if app is not None else []
        else:
            # The pane's parent holds both columns: the stack a switch swaps.
            for pane in found:
                try:
                    parent = pane.parent
                except Exception:
                    parent = None
                reached += walk(parent or pane)
        time.sleep(0.01)
    print(reached, flush=True)


if __name__ == "__main__":
    main()
