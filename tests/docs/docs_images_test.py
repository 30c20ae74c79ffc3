#!/usr/bin/env python3
"""Every editor tab and dialog the editor tests draw (build/screenshots/)
has its picture in docs/images/, at the size the form has now, and so have
the edit window's pictures of a real run (scripts/docs-images.sh copies them).

    docs_images_test.py SCREENSHOTS_DIR DOCS_IMAGES_DIR
"""
import os
import struct
import sys

# Pictures of other things than the editors and the FDD dialog, but for the
# edit window's pictures the guide shows.
NOT_EDITORS = ("dravik-run-edit", "widgets_")
GUIDE_WINDOW = ("dravik-run-edit-window_during_run.png", "dravik-run-edit-window_after_run.png")


def size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is no PNG file" % path)
    return struct.unpack(">II", head[16:24])


def main():
    shots, images = sys.argv[1:3]
    names = sorted(n for n in os.listdir(shots)
                   if n.endswith(".png") and (not n.startswith(NOT_EDITORS) or n in GUIDE_WINDOW)) \
        if os.path.isdir(shots) else []
    if not names:
        print("no editor pictures in %s: the editor tests write them" % shots)
        return 1
    problems = []
    for name in names:
        mine = os.path.join(images, name)
        if not os.path.exists(mine):
            problems.append("%s: missing in docs/images" % name)
        elif size(mine) != size(os.path.join(shots, name)):
            problems.append("%s: %dx%d in docs/images, the form is now %dx%d" %
                            ((name,) + size(mine) + size(os.path.join(shots, name))))
    for p in problems:
        print(p)
    if problems:
        print("run scripts/docs-images.sh after the editor tests to take the pictures again")
    print("%d pictures, %d problems" % (len(names), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
