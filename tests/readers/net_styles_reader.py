#!/usr/bin/env python3
"""Networks in the styles that Pajek, networkx, igraph, spreadsheets and
people write them, run through zelvora with the answer Y. For each style:

  - the map draws exactly the arcs and edges the file holds, in its order:
    each line string joins the right two points and has the width the value
    gives (its first word when that is a number, else 1);
  - inp_gps.txt holds one pair of track rows for each of them, with its
    weight;
  - the map names every vertex by its label, on its own point;
  - networkx reads pajek.net as it reads the input: the same vertices, under
    their labels and numbered by their position, and the same arcs.

networkx takes every line after "*Vertices n" for a vertex line and every
line of an arc section for an arc; the blank and comment lines, which Pajek
passes over, are left out before it reads either file.

Styles:
  pajek            quoted labels, positions and size factors, "*Vertices",
                   "*Arcs" and then "*Edges", CR LF line ends
  networkx         written by networkx itself: "*vertices", labels quoted only
                   when they hold a blank, "*edges" (an undirected graph) or
                   "*arcs"
  networkx-attrs   written by networkx with edge attributes after the weight
  igraph           a "*Network" line before "*Vertices", quoted labels,
                   "*Edges" with unweighted edges of two words
  multirelational  "*Arcs :1 \"Ryanair\"" sections whose lines begin with a
                   relation number, "1: 3 4 2"
  tabs             a spreadsheet export: words separated by tabs, lines
                   indented with a tab
  comments         "%" comments and empty lines among the vertices and arcs
  partition        a "*Partition" block after the arcs
  arcslist         an "*Arcslist" section, which is not drawn, before "*Arcs"
  drawing          Pajek's drawing attributes after the values ("1 c Blue")
"""
import argparse
import os
import tempfile
import xml.etree.ElementTree as ET

import networkx

import zelvora_case

KML = "{http://www.opengis.net/kml/2.2}"
CITIES = [("Amsterdam", 52.37403, 4.88969), ("Paris", 48.85661, 2.35149), ("Saint Etienne", 45.43389, 4.39),
          ("Lyon", 45.76404, 4.83566)]
LABELS = [label for label, _, _ in CITIES]


def quoted_vertices(header="*Vertices 4", separator=" "):
    return [header] + ['%d%s"%s"' % (k + 1, separator, label) for k, label in enumerate(LABELS)]


# Each style gives the network's bytes and the arcs a careful reader finds in
# it: (first vertex, second vertex, width text, weight), vertices from 1.
def pajek_style():
    lines = ["*Vertices 4"]
    for k, label in enumerate(LABELS):
        lines.append('%d "%s" 0.%d 0.%d 0.5 x_fact 2 y_fact 2' % (k + 1, label, k + 1, k + 2))
    lines += ["*Arcs", "1 2 1", "2 3 2", "*Edges", "3 4 1", "4 1 1"]
    return "\r\n".join(lines) + "\r\n", [(1, 2, "1", 1), (2, 3, "2", 2), (3, 4, "1", 1), (4, 1, "1", 1)]


def networkx_style(directed, attributes=False):
    def write():
        graph = networkx.DiGraph() if directed else networkx.Graph()
        graph.add_nodes_from(LABELS)
        edges = [(0, 1, 140), (1, 2, 25), (2, 3, 3)]
        for a, b, weight in edges:
            data = {"weight": weight, "mode": "rail"} if attributes else {}
            graph.add_edge(LABELS[a], LABELS[b], **data)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "g.net")
            networkx.write_pajek(graph, path)
            with open(path, "rb") as f:
                text = f.read().decode("latin-1")
        if attributes:
            return text, [(a + 1, b + 1, str(weight), weight) for a, b, weight in edges]
        return text, [(a + 1, b + 1, "1.0", 1) for a, b, _ in edges]  # networkx writes the weight 1.0
    return write


def igraph_style():
    lines = ["*Network demo"] + quoted_vertices() + ["*Edges", "1 2", "2 3", "3 4", "4 1", "1 3"]
    return "\n".join(lines) + "\n", [(1, 2, "1", 1), (2, 3, "1", 1), (3, 4, "1", 1), (4, 1, "1", 1), (1, 3, "1", 1)]


def multirelational_style():
    lines = quoted_vertices() + ['*Arcs :1 "Ryanair"', "1: 1 2 3", "1: 2 3 1", '*Arcs :2 "Lufthansa"', "2: 3 4 2",
                                 '*Edges :3 "rail"', "3: 4 1"]
    return "\n".join(lines) + "\n", [(1, 2, "3", 3), (2, 3, "1", 1), (3, 4, "2", 2), (4, 1, "1", 1)]


def tabs_style():
    lines = ["*Vertices\t4"] + ['\t%d\t"%s"\t0.1\t0.2\tx_fact\t2' % (k + 1, label) for k, label in enumerate(LABELS)]
    lines += ["*Arcs", "1\t4\t2", "\t2\t3\t5\t", "3\t1"]
    return "\r\n".join(lines) + "\r\n", [(1, 4, "2", 2), (2, 3, "5", 5), (3, 1, "1", 1)]


def comments_style():
    lines = ["% cities of the map", "*Vertices 4", "% the north", '1 "Amsterdam"', "", '2 "Paris"', "   ",
             "\t% the south", '3 "Saint Etienne"', '4 "Lyon"', "*Arcs", "% by train", "1 2 4", "", "  % by road",
             "3 4 6", "\t"]
    return "\n".join(lines) + "\n", [(1, 2, "4", 4), (3, 4, "6", 6)]


def partition_style():
    lines = quoted_vertices() + ["*Arcs", "1 2 2", "3 4 3", "*Partition countries", "*Vertices 4", "1", "2", "2", "2",
                                 "*Vector sizes", "*Vertices 4", "0.5", "1.5", "2.5", "3.5"]
    return "\n".join(lines) + "\n", [(1, 2, "2", 2), (3, 4, "3", 3)]


def arcslist_style():
    lines = quoted_vertices() + ["*Arcslist", "1 2 3", "2 4", "*Arcs", "4 3 7"]
    return "\n".join(lines) + "\n", [(4, 3, "7", 7)]


def drawing_style():
    lines = quoted_vertices() + ["*Arcs", "1 2 1 c Blue", "2 3 4 w 2 l \"road\"", "3 4 Y", "4 1 2.5 p Dots"]
    return "\n".join(lines) + "\n", [(1, 2, "1", 1), (2, 3, "4", 4), (3, 4, "1", 0), (4, 1, "2.5", 3)]


STYLES = {"pajek": pajek_style, "networkx": networkx_style(False), "networkx-directed": networkx_style(True),
          "networkx-attrs": networkx_style(False, attributes=True), "igraph": igraph_style,
          "multirelational": multirelational_style, "tabs": tabs_style, "comments": comments_style,
          "partition": partition_style, "arcslist": arcslist_style, "drawing": drawing_style}


def networkx_reads(text):
    lines = [line for line in text.replace("\r", "").split("\n") if not zelvora_case.is_blank_or_comment(line)]
    return networkx.parse_pajek(lines)


def edges_by_label(graph):
    return sorted((str(u), str(v)) for u, v, _ in graph.edges(keys=True))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zelvora", required=True, help="the zelvora binary")
    parser.add_argument("--style", required=True, choices=sorted(STYLES))
    args = parser.parse_args()
    network, arcs = STYLES[args.style]()
    coordinates = "latitude,longitude,name,desc\n" + "".join("%s,%s,%s,\n" % (lat, lon, label)
                                                             for label, lat, lon in CITIES)
    folder, _scratch, _stderr = zelvora_case.run_files(args.zelvora, {"in.net": network.encode("latin-1"),
                                                            "in.txt": coordinates.encode()}, b"in.net\nin.txt\nY")
    check = zelvora_case.Checker("the %s style" % args.style)

    def point_text(k):
        _, lat, lon = CITIES[k - 1]
        return "%.5f" % lon, "%.5f" % lat

    placemarks = list(ET.parse(os.path.join(folder, "citycoll.kml")).getroot().iter(KML + "Placemark"))
    points = [p for p in placemarks if p.find(KML + "Point") is not None]
    check.equal([p.findtext(KML + "name") for p in points], LABELS, "names of the map's points")
    check.equal([tuple(p.findtext(KML + "Point/" + KML + "coordinates").split(", ")) for p in points],
                [point_text(k + 1) for k in range(len(LABELS))], "coordinates of the map's points")

    strings = [p for p in placemarks if p.find(KML + "LineString") is not None]
    drawn = []
    for p in strings:
        coordinates = p.findtext(KML + "LineString/" + KML + "coordinates").split()
        second, first = (coordinates[0].rstrip(","), coordinates[1].rstrip(",")), \
                        (coordinates[3].rstrip(","), coordinates[4].rstrip(","))
        drawn.append((p.findtext(KML + "description").strip(), first, second,
                      p.findtext(KML + "Style/" + KML + "LineStyle/" + KML + "width")))
    want = [("%s---%s" % (LABELS[b - 1], LABELS[a - 1]), point_text(a), point_text(b), width)
            for a, b, width, _ in arcs]
    check.equal(drawn, want, "the map's lines: description, first end, second end, width")

    with open(os.path.join(folder, "inp_gps.txt"), "rb") as f:
        rows = [row.split(",") for row in zelvora_case.latin(f.read()).split("\n") if row.startswith("T,")]
    tracks = [(rows[i][3], rows[i][4], (rows[i][2], rows[i][1]), (rows[i + 1][2], rows[i + 1][1]))
              for i in range(0, len(rows) - 1, 2)]
    want = [("%s---%s" % (LABELS[a - 1], LABELS[b - 1]), "weight = %d" % weight, point_text(a), point_text(b))
            for a, b, _, weight in arcs]
    check.equal(len(rows), 2 * len(arcs), "track rows in inp_gps.txt")
    check.equal(tracks, want, "tracks in inp_gps.txt: names, weight, first end, second end")

    given = networkx_reads(network)
    with open(os.path.join(folder, "pajek.net"), "rb") as f:
        written = f.read().decode("latin-1")
    try:
        graph = networkx_reads(written)
    except Exception as error:  # networkx gives up on a file it cannot follow
        check.true(False, "networkx cannot read pajek.net: %r" % error)
        check.finish()
    check.equal(sorted(graph.nodes), sorted(given.nodes), "vertices networkx reads in pajek.net and in the input")
    check.equal(edges_by_label(graph), edges_by_label(given), "arcs networkx reads in pajek.net and in the input")
    for k, label in enumerate(LABELS):
        check.true(label in graph.nodes, "vertex %r not read" % label)
        if label in graph.nodes:
            check.equal(graph.nodes[label].get("id"), str(k + 1), "number of vertex %r" % label)
    check.finish()


if __name__ == "__main__":
    main()
