# The end-to-end scripts' walk over an accessibility tree, as a screen reader
# reads it: every node below `root`, depth first, skipping nodes that went away.


def nodes(root, depth=0):
    if root is None or depth > 40:
        return
    yield root
    try:
        children = list(root)
    except Exception:
        return
    for child in children:
        yield from nodes(child, depth + 1)
