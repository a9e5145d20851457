#!/usr/bin/env python3
"""The five tables read by dbfread: each opens, its header's record count
matches the records it holds, its fields are the ones the run makes, and it
reads back the values the inputs call for; in `vertices` an end that is no
vertex number holds no value. The waypoint rows of inp_gps.txt are the rows
of `geo` that are places, and its track pairs join the ends of the arcs the
map draws."""
import os
import sys

import dbfread

import zelvora_case


def open_table(folder, name):
    table = dbfread.DBF(os.path.join(folder, name + ".dbf"), encoding="latin-1", char_decode_errors="strict")
    live = list(table.records)
    deleted = list(table.deleted)
    return table, live, deleted


def field_layout(table):
    return [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]


def number(value):
    return 0 if value is None else value  # a blank number field reads as None


def size_text(size):
    """A size as inp_gps.txt shows it: trailing zeros dropped, the point kept."""
    return ("%.5f" % size).rstrip("0")


def main():
    folder, e, _scratch, _stderr = zelvora_case.run(sys.argv[1:], __doc__)
    check = zelvora_case.Checker("tables")
    tables = {}
    for name in ("temp", "lines", "words", "geo", "vertices"):
        table, live, deleted = open_table(folder, name)
        check.equal(len(live) + len(deleted), table.header.numrecords, name + ": records against the header count")
        tables[name] = (table, live, deleted)

    table, live, deleted = tables["temp"]
    check.equal(field_layout(table), [("FIELD_NAME", "C", 10, 0), ("FIELD_TYPE", "C", 1, 0), ("FIELD_LEN", "N", 3, 0),
                                      ("FIELD_DEC", "N", 4, 0)], "temp: fields")
    check.equal([(r["FIELD_NAME"], r["FIELD_TYPE"], r["FIELD_LEN"], r["FIELD_DEC"]) for r in live],
                [("begin", "n", 10, None), ("end", "n", 10, None), ("weight", "n", 16, None)], "temp: rows")
    check.equal(len(deleted), 0, "temp: deleted rows")

    # The head of `lines` up to the arcs header is marked deleted; the marks
    # lie before every live record, so the two lists put together are the file.
    table, live, deleted = tables["lines"]
    check.equal(field_layout(table), [("LINE", "C", 160, 0)], "lines: fields")
    check.equal(len(deleted), e.deleted, "lines: records marked deleted")
    check.equal([r["LINE"] for r in deleted + live], e.lines, "lines: every line of the network file")

    table, live, deleted = tables["words"]
    check.equal(field_layout(table), [("LINE", "C", 160, 0), ("WORD", "C", 80, 0), ("VARNAME", "C", 10, 0),
                                      ("SIZE", "N", 12, 5)], "words: fields")
    check.equal([r["WORD"] for r in live], e.labels, "words: labels")
    check.equal([r["VARNAME"] for r in live], e.varnames, "words: names")
    check.equal([number(r["SIZE"]) for r in live], e.sizes, "words: sizes")
    check.equal([r["LINE"] for r in live], [v.text for v in e.vertices], "words: vertex lines")

    # A latitude or longitude that is no number reads as None.
    table, geo, deleted = tables["geo"]
    check.equal(field_layout(table), [("LATIT", "N", 10, 5), ("LONGIT", "N", 10, 5), ("WORD", "C", 50, 0),
                                      ("VARNAME", "C", 70, 0), ("SIZE", "N", 12, 5)], "geo: fields")
    check.equal(len(deleted), 0, "geo: deleted rows")
    check.equal([(r["LATIT"], r["LONGIT"]) for r in geo], e.rows, "geo: coordinates")
    rows = range(1, len(e.rows) + 1)
    check.equal([r["WORD"] for r in geo], [e.geo_label(k) for k in rows], "geo: labels")
    check.equal([r["VARNAME"] for r in geo], [e.geo_varname(k) for k in rows], "geo: names")
    check.equal([number(r["SIZE"]) for r in geo], [e.geo_size(k) for k in rows], "geo: sizes")

    table, live, deleted = tables["vertices"]
    check.equal(field_layout(table), [("BEGIN", "N", 10, 0), ("END", "N", 10, 0), ("WEIGHT", "N", 16, 0)],
                "vertices: fields")
    check.equal([(r["BEGIN"], r["END"], r["WEIGHT"]) for r in live], e.records,
                "vertices: begin, end and weight of every arc or edge line")

    with open(os.path.join(folder, "inp_gps.txt"), "rb") as f:
        rows_of_file = [zelvora_case.latin(row).split(",") for row in f.read().split(b"\n")]

    # One waypoint per place: its coordinates, the label up to its first
    # comma, and the size.
    waypoints = [row for row in rows_of_file if row[0] == "W"]
    want = []
    for k in e.places:
        lat, lon = e.rows[k - 1]
        size = size_text(e.geo_size(k))
        want.append(["W", "%.5f" % lat, "%.5f" % lon, zelvora_case.name_of(e.geo_label(k)).strip(" "),
                     "number = " + size, "red", size, "", ""])
    check.equal(waypoints, want, "inp_gps.txt: waypoint rows")

    # Two track rows per arc drawn, first end then second, and nothing for
    # an arc that is not drawn.
    tracks = [row for row in rows_of_file if row[0] == "T"]
    want = []
    for arc, first, second in e.drawn:
        name = zelvora_case.name_of(e.geo_label(first)) + "---" + zelvora_case.name_of(e.geo_label(second))
        for row, last in ((first, ""), (second, "1")):
            lat, lon = e.rows[row - 1]
            want.append(["%.5f" % lat, "%.5f" % lon, name, "weight = %d" % arc.weight, last])
    check.equal([[row[1], row[2], row[3], row[4], row[8]] for row in tracks], want,
                "inp_gps.txt: track rows (coordinates, name, weight, end of track)")
    check.finish()


if __name__ == "__main__":
    main()
