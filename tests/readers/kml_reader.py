#!/usr/bin/env python3
"""citycoll.kml read by independent XML readers: xmllint must accept it, and
Python's own XML parser must read back every placemark name, description,
width and coordinate pair that the inputs call for, the markup characters in
the labels included."""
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
    folder, e, _scratch = zelvora_case.run(sys.argv[1:], __doc__)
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
    check.equal(len(points), len(e.coords), "point placemarks")
    check.equal(len(strings), len(e.arc_lines), "line-string placemarks")

    for k, point in enumerate(points):
        lat, lon = e.coords[k]
        check.equal(as_bytes(point.findtext(KML + "name")), e.geo_label(k), "name of point %d" % (k + 1))
        check.equal(point.findtext(KML + "Point/" + KML + "coordinates"),
                    coordinate_text(lon) + ", " + coordinate_text(lat), "coordinates of point %d" % (k + 1))

    # A line string joins the vertices its line names; a number that names no
    # coordinate row (0, negative, too large, not a number) gives an empty
    # label at 0, 0.
    def end(number):
        if 1 <= number <= len(e.coords):
            return e.geo_label(number - 1), e.coords[number - 1]
        return "", (0.0, 0.0)

    for k, line_string in enumerate(strings[:len(e.arc_lines)]):
        line = e.arc_lines[k]
        begin, finish, _ = e.arcs[k]
        first_label, first_at = end(begin)
        second_label, second_at = end(finish)
        label = "line string %d (%r)" % (k + 1, line)
        check.equal(as_bytes(line_string.findtext(KML + "description")).strip(), second_label + "---" + first_label,
                    "description of " + label)
        check.equal(as_bytes(line_string.findtext(KML + "Style/" + KML + "LineStyle/" + KML + "width")),
                    zelvora_case.width_text(line), "width of " + label)
        coordinates = line_string.findtext(KML + "LineString/" + KML + "coordinates").split()
        want = []
        for lat, lon in (second_at, first_at):
            want += [coordinate_text(lon) + ",", coordinate_text(lat) + ",", "0"]
        check.equal(coordinates, want, "coordinates of " + label)
    check.finish()


if __name__ == "__main__":
    main()
