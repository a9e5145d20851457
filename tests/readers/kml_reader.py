#!/usr/bin/env python3
"""citycoll.kml read by independent XML readers: xmllint must accept it, and
Python's own XML parser must read back a point for every coordinate row that
is a place (its name and coordinates), and a line for every arc or edge whose
two ends name vertices with a place (its description, width and the
coordinates of its ends), the markup characters in the labels included.
No point or line end stands anywhere the coordinates file does not put a
place: an end that names no vertex is not drawn at 0,0."""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import zelvora_case

KML = "{http://www.opengis.net/kml/2.2}"


def as_bytes(text):
    """An XML text (decoded from UTF-8) as the one-character-per-byte text
    the cases compare with."""
    return None if text is None else text.encode("utf-8").decode("latin-1")


def coordinate_text(value):
    return "%.5f" % value


def main():
    folder, e, _scratch, _stderr = zelvora_case.run(sys.argv[1:], __doc__)
    check = zelvora_case.Checker("citycoll.kml")
    path = os.path.join(folder, "citycoll.kml")

    lint = subprocess.run(["xmllint", "--noout", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    check.equal(lint.returncode, 0, "xmllint --noout: " + lint.stdout.decode("latin-1"))
    if lint.returncode != 0:
        check.finish()

    folder_element = ET.parse(path).getroot().find(KML + "Document").find(KML + "Folder")
    placemarks = folder_element.findall(KML + "Placemark")
    points = [p for p in placemarks if p.find(KML + "Point") is not None]
    strings = [p for p in placemarks if p.find(KML + "LineString") is not None]

    def at(row):
        lat, lon = e.rows[row - 1]
        return coordinate_text(lon), coordinate_text(lat)

    # A point for each row that is a place, in the order of the rows, named
    # by the vertex line it pairs with (rows past the last one: no name).
    check.equal([(as_bytes(p.findtext(KML + "name")), tuple(p.findtext(KML + "Point/" + KML + "coordinates")
                                                              .split(", "))) for p in points],
                [(e.geo_label(row), at(row)) for row in e.places], "points: name and coordinates")

    # A line for each arc drawn, in the order of the file; the document lists
    # the second end first, in the description and in the coordinates.
    got = []
    for line_string in strings:
        words = line_string.findtext(KML + "LineString/" + KML + "coordinates").split()
        ends = [(words[i].rstrip(","), words[i + 1].rstrip(",")) for i in range(0, len(words) - 2, 3)]
        got.append((as_bytes(line_string.findtext(KML + "description")).strip(),
                    line_string.findtext(KML + "Style/" + KML + "LineStyle/" + KML + "width"), ends[::-1]))
    want = [(e.geo_label(second) + "---" + e.geo_label(first), zelvora_case.width_text(arc.value),
             [at(first), at(second)]) for arc, first, second in e.drawn]
    check.equal(len(got), len(want), "line strings")
    for k, (g, w) in enumerate(zip(got, want)):
        check.equal(g, w, "line string %d (%r): description, width, first and second end" % (k + 1, e.drawn[k][0].text))

    # Every coordinate pair on the map is a place of the coordinates file.
    held = {at(row) for row in e.places}
    for k, (_, _, ends) in enumerate(got):
        for end in ends:
            check.true(end in held, "line string %d has an end at %s, %s, where the coordinates file has no place"
                       % ((k + 1,) + end))
    check.finish()


if __name__ == "__main__":
    main()
