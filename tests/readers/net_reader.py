#!/usr/bin/env python3
"""pajek.net, as written and as networkx reads it.

As written: each vertex line carries the number its line in the input
writes ("03" stays "03"), or its position where it begins with none; a vertex
with a place has its label padded to 40 columns, x, y and the size factors
after them; a vertex without one has only its number, its label and, where
the input line has them, the size factors. Every other line is copied.

As networkx reads it: every vertex line once, under its label, with its
number as "id" and, where it has a place (and a word after y, which networkx
needs to take a position), the x, y made from its coordinates; and every arc
or edge joining the vertices its ends name.

networkx takes the n lines after "*Vertices n" for the vertex lines and
every line after the first arc section for an arc, and names an arc's end by
the vertex whose number is written as the end is. So before it reads the file,
the blank and comment lines are left out, the count on the "*Vertices" line
is set to the number of vertex lines, and the lines from the first section
after the arcs are left out; and each end it reads is named again by the
vertex number it is ("3.0" names the vertex written "3"), through the vertex
lines of pajek.net."""
import os
import sys

import networkx

import zelvora_case


def networkx_lines(text, vertex_lines):
    lines = [line for line in text.split("\n") if not zelvora_case.is_blank_or_comment(line)]
    out, seen_vertices, in_arcs = [], False, False
    for line in lines:
        if line.lstrip(" \t").startswith("*"):
            if not seen_vertices and line.lower().startswith("*vertices"):
                seen_vertices = True
                line = "*Vertices %d" % vertex_lines
            elif seen_vertices and (zelvora_case.section_word(line, "*ARCS") or
                                    zelvora_case.section_word(line, "*EDGES")):
                in_arcs = True
            elif in_arcs:
                break
        out.append(line)
    return out


def main():
    folder, e, _scratch, _stderr = zelvora_case.run(sys.argv[1:], __doc__)
    check = zelvora_case.Checker("pajek.net")
    with open(os.path.join(folder, "pajek.net"), "rb") as f:
        text = zelvora_case.latin(f.read())

    want = e.pajek_lines()
    got = text.split("\n")
    check.equal(got[0], "", "pajek.net begins with a line end")
    got = got[1:]
    check.equal(len(got), len(want), "lines of pajek.net")
    for k, (g, w) in enumerate(zip(got, want)):
        check.equal(g, w, "line %d of pajek.net" % (k + 1))

    try:
        graph = networkx.parse_pajek(networkx_lines(text, len(e.vertices)))
    except Exception as error:  # networkx gives up on a file it cannot follow
        check.true(False, "networkx cannot read pajek.net: %r" % error)
        check.finish()

    # The vertices: each once, under its label, with its number.
    labels = [e.geo_label(k) if k <= len(e.rows) else e.labels[k - 1] for k in range(1, len(e.vertices) + 1)]
    check.equal(sorted((label, data["id"]) for label, data in graph.nodes(data=True) if "id" in data),
                sorted(zip(labels, (v.written_number for v in e.vertices))), "vertices read: label and number")
    positions = 0
    for k, label in enumerate(labels, 1):
        node = graph.nodes[label] if label in graph.nodes else {}
        if not e.has_place(k):
            check.true("x" not in node, "vertex %d (%r) has no place but a position" % (k, label))
            continue
        if "x" not in node:
            continue  # no word after y
        positions += 1
        lat, lon = e.rows[k - 1]
        check.true(abs(node["x"] - ((lon + 180) / 360 + 0.3)) < 1e-5, "vertex %d: x %r" % (k, node["x"]))
        check.true(abs(node["y"] - (180 - (lat + 90)) / 180) < 1e-5, "vertex %d: y %r" % (k, node["y"]))
    check.true(positions > 0 or not any(v.size_tail for k, v in enumerate(e.vertices, 1) if e.has_place(k)),
               "no vertex position read")

    # The arcs: the vertex each end names, by its row, or the end's own text
    # where it names none.
    id_of = {label: data["id"] for label, data in graph.nodes(data=True) if "id" in data}

    def vertex(end):
        row = e.row_named(id_of.get(end, end))
        return ("row", row) if row is not None else ("no vertex", end)

    read = [(vertex(u), vertex(v)) for u, v, _ in graph.edges(keys=True)]
    wanted = [(vertex(arc.first), vertex(arc.second)) for arc in e.arcs]
    if not graph.is_directed():
        read = [tuple(sorted(pair)) for pair in read]
        wanted = [tuple(sorted(pair)) for pair in wanted]
    check.equal(sorted(read), sorted(wanted), "arcs and edges read: the vertices they join")
    check.finish()


if __name__ == "__main__":
    main()
