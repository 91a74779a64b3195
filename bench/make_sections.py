#!/usr/bin/python3
"""Widens the benchmark project to N sections for the template-detection benchmark.

Each extra section notice_vK has the same template and rules as notice, except that its item,
entity and object chains name elements the corpus does not have, so every section fills part of
its template and notice stays the best fit.

Usage: make_sections.py PROJECT_DIR N
"""
import os
import sys


def widen(text, name):
    lines = text.splitlines(keepends=True)
    body = "".join(lines[1:])
    return lines[0].replace("notice:", name + ":", 1) + body


def main():
    project, count = sys.argv[1], int(sys.argv[2])
    names = ["notice_v%d" % k for k in range(2, count + 1)]
    path = os.path.join(project, "templates", "data-templates.lvb")
    base = open(path, encoding="utf-8").read()
    with open(path, "a", encoding="utf-8") as out:
        for name in names:
            out.write(widen(base, name).replace("    notice: #(", "    %s: #(" % name, 1))
    for rule in os.listdir(os.path.join(project, "rules")):
        path = os.path.join(project, "rules", rule)
        base = open(path, encoding="utf-8").read()
        with open(path, "a", encoding="utf-8") as out:
            for k, name in enumerate(names):
                text = widen(base, name)
                if rule == "tags-matching-rules.lvb":
                    text = text.replace('"notice lots lot items', '"notice lots lot v%ditems' % k)
                    text = text.replace('"notice entities', '"notice v%dentities' % k)
                    # Detection's first pass has no section yet, so it knows no grow trigger
                    # and never sees the chains under an element with attributes (lot, item):
                    # the object's chains are what tells notice from the others there.
                    text = text.replace('"notice object', '"notice v%dobject' % k)
                out.write(text)
    ignores = os.path.join(project, "ignores")
    base = open(os.path.join(ignores, "notice.txt"), encoding="utf-8").read()
    for name in names:
        with open(os.path.join(ignores, name + ".txt"), "w", encoding="utf-8") as out:
            out.write(base)


if __name__ == "__main__":
    main()
