#!/usr/bin/env python3
"""Networks in the styles that Pajek, networkx and igraph write them, run
through zelvora: networkx reads pajek.net back with as many vertices and arcs
as the input has, each vertex under its label and numbered by its position,
and the map names every vertex by its label.

Styles:
  pajek     quoted labels, positions and size factors, "*Vertices", "*Arcs"
            and then "*Edges", CR LF line ends
  networkx  written by networkx itself: "*vertices", labels quoted only when
            they hold a blank, "*edges" (an undirected graph) or "*arcs"
  igraph    a "*Network" line before "*Vertices", quoted labels, "*Edges"
"""
import argparse
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

import networkx

import zelvora_case

KML = "{http://www.opengis.net/kml/2.2}"
CITIES = [("Amsterdam", 52.37403, 4.88969), ("Paris", 48.85661, 2.35149), ("Saint Etienne", 45.43389, 4.39),
          ("Lyon", 45.76404, 4.83566)]


def pajek_style():
    lines = ["*Vertices 4"]
    for k, (label, _, _) in enumerate(CITIES):
        lines.append('%d "%s" 0.%d 0.%d 0.5 x_fact 2 y_fact 2' % (k + 1, label, k + 1, k + 2))
    lines += ["*Arcs", "1 2 1", "2 3 2", "*Edges", "3 4 1", "4 1 1"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1"), 4


def networkx_style(directed):
    def write():
        graph = networkx.DiGraph() if directed else networkx.Graph()
        names = [label for label, _, _ in CITIES]
        graph.add_nodes_from(names)
        graph.add_edges_from([(names[0], names[1]), (names[1], names[2]), (names[2], names[3])])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "g.net")
            networkx.write_pajek(graph, path)
            with open(path, "rb") as f:
                return f.read(), 3
    return write


def igraph_style():
    lines = ["*Network demo", "*Vertices 4"]
    lines += ['%d "%s"' % (k + 1, label) for k, (label, _, _) in enumerate(CITIES)]
    lines += ["*Edges", "1 2", "2 3", "3 4", "4 1", "1 3"]
    return ("\n".join(lines) + "\n").encode("latin-1"), 5


STYLES = {"pajek": pajek_style, "networkx": networkx_style(False), "networkx-directed": networkx_style(True),
          "igraph": igraph_style}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--zelvora", required=True, help="the zelvora binary")
    parser.add_argument("--style", required=True, choices=sorted(STYLES))
    args = parser.parse_args()
    network, arcs = STYLES[args.style]()
    coordinates = "latitude,longitude,name,desc\n" + "".join("%s,%s,%s,\n" % (lat, lon, label)
                                                             for label, lat, lon in CITIES)
    folder, _scratch = zelvora_case.run_files(args.zelvora, {"in.net": network, "in.txt": coordinates.encode()},
                                              b"in.net\nin.txt\nY")
    check = zelvora_case.Checker("pajek.net in the %s style" % args.style)
    labels = [label for label, _, _ in CITIES]

    # The input itself, as networkx reads it: the counts the output must keep.
    given = networkx.parse_pajek(network.decode("latin-1").replace("\r", ""))
    check.equal(given.number_of_nodes(), len(labels), "vertices networkx reads in the input")
    check.equal(given.number_of_edges(), arcs, "arcs networkx reads in the input")

    try:
        graph = networkx.read_pajek(os.path.join(folder, "pajek.net"), encoding="latin-1")
    except Exception as error:  # networkx gives up on a file it cannot follow
        check.true(False, "networkx cannot read pajek.net: %r" % error)
        check.finish()
    check.equal(graph.number_of_nodes(), len(labels), "vertices")
    check.equal(graph.number_of_edges(), arcs, "arcs")
    for k, label in enumerate(labels):
        check.true(label in graph.nodes, "vertex %r not read" % label)
        if label in graph.nodes:
            check.equal(graph.nodes[label].get("id"), str(k + 1), "number of vertex %r" % label)

    points = [p for p in ET.parse(os.path.join(folder, "citycoll.kml")).getroot().iter(KML + "Placemark")
              if p.find(KML + "Point") is not None]
    check.equal([p.findtext(KML + "name") for p in points], labels, "names of the map's points")
    check.finish()


if __name__ == "__main__":
    main()
