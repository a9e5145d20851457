#!/usr/bin/env python3
"""pajek.net read by networkx: every vertex line gives a vertex with its
label, its number and the x, y position made from its coordinates, and every
arc or edge line that names two vertices joins them. networkx takes every
line after "*Vertices n" for a vertex line and every line of an arc section
for an arc, so the blank and comment lines that pajek.net keeps where the
input has them are left out before it reads the file."""
import os
import sys

import networkx

import zelvora_case


def main():
    folder, e, _scratch = zelvora_case.run(sys.argv[1:], __doc__)
    check = zelvora_case.Checker("pajek.net")
    with open(os.path.join(folder, "pajek.net"), "rb") as f:
        text = zelvora_case.latin(f.read())
    graph = networkx.parse_pajek([line for line in text.split("\n") if not zelvora_case.is_blank_or_comment(line)])

    # The vertex lines are numbered by their position among the coordinate rows.
    positions = 0
    for k in range(len(e.labels)):
        label = e.geo_label(k) if k < len(e.coords) else ""
        check.true(label in graph.nodes, "vertex %d: label %r not read" % (k + 1, label))
        if label not in graph.nodes:
            continue
        node = graph.nodes[label]
        check.equal(node.get("id"), str(k + 1), "vertex %d: number" % (k + 1))
        # networkx takes a position only from a line that has a word after
        # it (here the size tail); a line without a size ends with y.
        if "x" not in node:
            continue
        positions += 1
        lat, lon = e.coords[k] if k < len(e.coords) else (0.0, 0.0)
        check.true(abs(node["x"] - ((lon + 180) / 360 + 0.3)) < 1e-5, "vertex %d: x %r" % (k + 1, node["x"]))
        check.true(abs(node["y"] - (180 - (lat + 90)) / 180) < 1e-5, "vertex %d: y %r" % (k + 1, node["y"]))
    check.true(positions > 0, "no vertex position read")

    # networkx names a vertex outside the vertex lines by its number.
    def vertex(number):
        return e.geo_label(number - 1) if 1 <= number <= len(e.labels) else str(number)

    for begin, end, weight in e.arcs:
        check.true(graph.has_edge(vertex(begin), vertex(end)), "arc %d %d %d not read" % (begin, end, weight))
    check.finish()


if __name__ == "__main__":
    main()
