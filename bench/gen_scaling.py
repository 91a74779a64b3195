#!/usr/bin/python3
"""Inputs whose cost must grow linearly with their size (bench/run's scaling section).

Each document is a notice with the one value bench/project knows (its number) around the
structure that grows, which no rule knows: a conversion of nothing but unknown values would be
refused as an empty document.

  gen_scaling.py nest N FILE        N nested elements, one value at the innermost
  gen_scaling.py nest_values N FILE N nested elements, a value at every level
  gen_scaling.py names N FILE       N distinct element names under one root, each with a value
  gen_scaling.py attrs N FILE       one element with N distinct attributes
  gen_scaling.py sections N PROJECT widens a copy of bench/project to N sections (one template
                                    each, no rule files' sections: the opening adds them)
"""
import os
import sys


HEAD = "<?xml version=\"1.0\"?>\n<notice><number>1</number>\n"
TAIL = "</notice>\n"


def nest(n, out, values):
    out.write(HEAD)
    for i in range(n):
        out.write("<a>v" if values else "<a>")
    out.write("x")
    out.write("</a>" * n)
    out.write("\n" + TAIL)


def names(n, out):
    out.write(HEAD)
    for i in range(n):
        out.write("<n%d>v</n%d>\n" % (i, i))
    out.write(TAIL)


def attrs(n, out):
    out.write(HEAD + "<e")
    for i in range(n):
        out.write(" a%d=\"v\"" % i)
    out.write(">x</e>\n" + TAIL)


def sections(n, project):
    path = os.path.join(project, "templates", "data-templates.lvb")
    with open(path, "w", encoding="utf-8") as out:
        for k in range(n):
            out.write("s%d: #(\n    main: #(\n        id: #guid\n        number: none\n    )\n)\n" % k)
    # The rule files keep only their first section: the opening adds the others.
    for rule in os.listdir(os.path.join(project, "rules")):
        open(os.path.join(project, "rules", rule), "w", encoding="utf-8").close()


def main():
    kind, n, target = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if kind == "sections":
        sections(n, target)
        return
    with open(target, "w", encoding="utf-8") as out:
        if kind == "nest":
            nest(n, out, False)
        elif kind == "nest_values":
            nest(n, out, True)
        elif kind == "names":
            names(n, out)
        elif kind == "attrs":
            attrs(n, out)
        else:
            sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
