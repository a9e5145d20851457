#!/usr/bin/env python3
"""The five tables read by dbfread: each opens, its header's record count
matches the records it holds, its fields are the ones the run makes, and it
reads back the values the inputs call for. The coordinates and labels are
also compared with the rows the run wrote into inp_gps.txt."""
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


def main():
    folder, e, _scratch = zelvora_case.run(sys.argv[1:], __doc__)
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
    check.equal([r["LINE"] for r in live], e.vertex_lines, "words: vertex lines")

    table, geo, deleted = tables["geo"]
    check.equal(field_layout(table), [("LATIT", "N", 10, 5), ("LONGIT", "N", 10, 5), ("WORD", "C", 50, 0),
                                      ("VARNAME", "C", 70, 0), ("SIZE", "N", 12, 5)], "geo: fields")
    check.equal(len(deleted), 0, "geo: deleted rows")
    check.equal([(number(r["LATIT"]), number(r["LONGIT"])) for r in geo], e.coords, "geo: coordinates")
    check.equal([r["WORD"] for r in geo], [e.geo_label(k) for k in range(len(e.coords))], "geo: labels")
    check.equal([r["VARNAME"] for r in geo],
                [e.varnames[k] if k < len(e.varnames) else "" for k in range(len(e.coords))], "geo: names")

    table, live, deleted = tables["vertices"]
    check.equal(field_layout(table), [("BEGIN", "N", 10, 0), ("END", "N", 10, 0), ("WEIGHT", "N", 16, 0)],
                "vertices: fields")
    check.equal([(number(r["BEGIN"]), number(r["END"]), number(r["WEIGHT"])) for r in live], e.arcs,
                "vertices: arcs and edges")

    # The waypoint rows of inp_gps.txt come from `geo`: the same coordinates
    # and the label up to its first comma.
    with open(os.path.join(folder, "inp_gps.txt"), "rb") as f:
        rows = [zelvora_case.latin(row) for row in f.read().split(b"\n")]
    waypoints = [row.split(",") for row in rows if row.startswith("W,")]
    check.equal(len(waypoints), len(geo), "inp_gps.txt: waypoint rows")
    for k, (row, record) in enumerate(zip(waypoints, geo)):
        check.equal(row[1:3], ["%.5f" % number(record["LATIT"]), "%.5f" % number(record["LONGIT"])],
                    "inp_gps.txt: coordinates of waypoint %d" % (k + 1))
        check.equal(row[3], record["WORD"].split(",")[0].strip(" "), "inp_gps.txt: name of waypoint %d" % (k + 1))
    check.finish()


if __name__ == "__main__":
    main()
