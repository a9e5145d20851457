"""The reader cases: runs zelvora on a pair of input files in a fresh folder
and says what the run must have written there.

What the run must write is worked out here from the two input files by the
rules a user of the program reads them by (the Model below), and each case
also states by hand what a user sees in its outputs (the lines drawn, by the
coordinate rows at their ends; the notes on standard error; and so on).
Before a reader looks at the outputs, the Model is held to that statement,
so a slip in either shows as a failure and not as a wrong expectation.

Cases:
  examples     examples/cities.net and examples/cities.txt, answer Y
  adversarial  adv.net and adv.txt next to this file, answer Y: labels with
               & < > ]]> quotes and commas, blank and comment lines in both
               sections of the network, a tab-separated vertex line and arc,
               an arc of two words, a value with drawing attributes, a second
               section header, an *Arcslist and a *Partition section, arc ends
               that name no vertex (99, -3, 0), a 60-character label, CR LF line
               ends. The 60-character label is longer than the
               `geo` label field, so the run asks twice (at the import and at
               the pairing) and is answered Ignore; the label is stored cut.
  and the small networks of SMALL_CASES below, each showing one way a file
  names its vertices or leaves places out.

Texts are compared as bytes (read with latin-1, one character per byte).
"""
import argparse
import csv
import io
import math
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))

# ---------------------------------------------------------------------------
# How the inputs are read.

# A number word: an optional sign; digits with an optional point followed by
# digits, or a point and digits; then optionally e or E, an optional sign and
# digits. "9." and "." are not numbers.
NUMBER_WORD = re.compile(r"[+-]?(\d+(\.\d+)?|\.\d+)([eE][+-]?\d+)?")
# The number a text begins with (after blanks and tabs), as a value is read.
LEADING_NUMBER = re.compile(r"[ \t]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)")
LARGEST_VERTEX_NUMBER = 999_999_999
LINE_WIDTH = 160     # `lines`.`line`
WORD_WIDTH = 80      # `words`.`word`
GEO_WORD_WIDTH = 50  # `geo`.`word`
VARNAME_WIDTH = 10   # `words`.`varname`
LABEL_COLUMNS = 40   # pajek.net pads the label of a vertex with a place to this


def latin(b):
    return b.decode("latin-1")


def vertex_number(word):
    """The vertex that `word` names: a number word whose value is a whole
    number from 1 to 999,999,999; None for any other word."""
    if word is None or not NUMBER_WORD.fullmatch(word):
        return None
    value = float(word)
    if not math.isfinite(value) or value != math.floor(value) or not 1 <= value <= LARGEST_VERTEX_NUMBER:
        return None
    return int(value)


def leading_number(text):
    """The number `text` begins with, 0 when it begins with none."""
    match = LEADING_NUMBER.match(text)
    return float(match.group(1)) if match else 0.0


def round_half_away(value):
    return int(math.floor(abs(value) + 0.5)) * (1 if value >= 0 else -1)


def split_lines(data):
    """The lines of a text file: LF, CR LF, a lone CR and LF CR each end a
    line; a last line without an end counts."""
    lines = re.split(r"\r\n|\n\r|\r|\n", latin(data))
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def words_of(line):
    return [w for w in re.split(r"[ \t]+", line) if w]


def is_blank_or_comment(line):
    """A line of only blanks and tabs, or one whose first other byte is %."""
    rest = line.lstrip(" \t")
    return rest == "" or rest[0] == "%"


def width_text(value):
    """The width an arc is drawn with (answer Y): the first word of its value
    when that is a number word, else 1."""
    words = words_of(value)
    return words[0] if words and NUMBER_WORD.fullmatch(words[0]) else "1"


class Vertex:
    """A vertex line: the number it carries (the number it begins with, else
    its position among the vertex lines), its label and its size factor."""

    def __init__(self, text, position, size):
        self.text = text
        quote = text.find('"')
        if quote >= 0:
            self.number_text = text[:quote].strip(" \t")
            rest = text[quote + 1:]
            self.label = rest[:rest.find('"')] if '"' in rest else ""
        else:
            words = words_of(text)
            self.number_text = words[0] if words else ""
            self.label = words[1] if len(words) > 1 else ""
        number = vertex_number(self.number_text)
        self.carries = number if number is not None else position
        # How pajek.net writes the number: as the line writes it, or the position.
        self.written_number = self.number_text if number is not None else str(position)
        self.size = size
        # What follows y on a line with a position: the text from the blank
        # before the x or y of the first size factor ("_fact", any case).
        fact = text.lower().find("_fact")
        self.size_tail = text[max(fact - 2, 0):].rstrip(" ") if fact >= 0 else None


class Arc:
    """An arc or edge line: its line number in the file (from 1), its two
    ends as written, and its value."""

    def __init__(self, line_number, text):
        self.line_number = line_number
        self.text = text
        words = list(re.finditer(r"[^ \t]+", text))
        if words[0].group().endswith(":"):  # a relation number, "1: 3 4 2"
            words = words[1:]
        self.first, self.second = words[0].group(), words[1].group()
        self.value = text[words[1].end():].strip(" \t") or "1"
        self.weight = round_half_away(leading_number(self.value))


def section_word(line, name):
    """The line's first word begins with `name` in any letter case and no
    letter follows it."""
    words = words_of(line)
    if not words or not words[0].upper().startswith(name):
        return False
    rest = words[0][len(name):]
    return rest == "" or not rest[0].isalpha()


def read_number_cell(cell):
    """A latitude or longitude: a number, also inside double quotes; None for
    an empty or worded cell."""
    text = cell.strip(" ")
    return round(float(text), 5) if NUMBER_WORD.fullmatch(text) else None


class Model:
    """What a run makes of a network file and a coordinates file."""

    def __init__(self, network_bytes, coordinate_bytes, network_name="in.net", coordinates_name="in.txt"):
        self.network_name, self.coordinates_name = network_name, coordinates_name
        self.lines = [line[:LINE_WIDTH].rstrip(" ") for line in split_lines(network_bytes)]
        self.vertices = []
        self.arcs = []
        self.passed_over = 0  # lines of *Arcslist, *Edgeslist and *Matrix sections

        opening = next((i for i, line in enumerate(self.lines) if "*VERTICES" in line.upper()), None)
        self.vertex_section = None  # (first line, line after the section), from 0
        if opening is None:
            self.deleted = len(self.lines)
        else:
            end = opening + 1
            size = 0.0
            while end < len(self.lines) and not self.lines[end].startswith("*"):
                line = self.lines[end]
                if not is_blank_or_comment(line):
                    fact = line.upper().rfind("_FACT")
                    if fact >= 0:
                        size = leading_number(line[fact + 5:])
                    self.vertices.append(Vertex(line, len(self.vertices) + 1, size))
                end += 1
            self.vertex_section = (opening + 1, end)
            self.deleted = min(end + 1, len(self.lines))
            kind = "other"
            for i in range(end, len(self.lines)):
                line = self.lines[i]
                if line.lstrip(" \t").startswith("*"):
                    if section_word(line, "*ARCS") or section_word(line, "*EDGES"):
                        kind = "arcs"
                    elif any(section_word(line, s) for s in ("*ARCSLIST", "*EDGESLIST", "*MATRIX")):
                        kind = "not drawn"
                    else:
                        kind = "other"
                elif is_blank_or_comment(line):
                    pass
                elif kind == "not drawn":
                    self.passed_over += 1
                elif kind == "arcs":
                    words = words_of(line)
                    if words[0].endswith(":"):
                        words = words[1:]
                    if len(words) >= 2:
                        self.arcs.append(Arc(i + 1, line))

        rows = split_lines(coordinate_bytes)[1:]  # the first row is the header
        self.rows = []
        for row in rows:
            cells = next(csv.reader([row])) + ["", ""]
            self.rows.append((read_number_cell(cells[0]), read_number_cell(cells[1])))

    # -- the tables

    @property
    def labels(self):
        return [v.label[:WORD_WIDTH] for v in self.vertices]

    @property
    def varnames(self):
        return [("v" + v.number_text)[:VARNAME_WIDTH] for v in self.vertices]

    @property
    def sizes(self):
        return [v.size for v in self.vertices]

    @property
    def records(self):
        """`vertices`: (begin, end, weight) per arc or edge line; an end that is
        no vertex number has no value."""
        return [(vertex_number(a.first), vertex_number(a.second), a.weight) for a in self.arcs]

    def geo_label(self, row):
        """The label paired with coordinate row `row` (from 1)."""
        return self.vertices[row - 1].label[:WORD_WIDTH][:GEO_WORD_WIDTH].rstrip(" ") \
            if row <= len(self.vertices) else ""

    def geo_varname(self, row):
        return self.varnames[row - 1] if row <= len(self.vertices) else ""

    def geo_size(self, row):
        return self.vertices[row - 1].size if row <= len(self.vertices) else 0.0

    # -- what the map draws

    def row_named(self, end):
        """The coordinate row (from 1) of the vertex that arc end `end` names:
        the first vertex line that carries its number; without vertex lines,
        the row of that number. None when it names none."""
        number = vertex_number(end)
        if number is None:
            return None
        if not self.vertices:
            return number
        return next((k + 1 for k, v in enumerate(self.vertices) if v.carries == number), None)

    def has_place(self, row):
        return row is not None and 1 <= row <= len(self.rows) and None not in self.rows[row - 1]

    @property
    def places(self):
        """The coordinate rows (from 1) that are places, in order."""
        return [k for k in range(1, len(self.rows) + 1) if self.has_place(k)]

    @property
    def drawn(self):
        """(arc, first row, second row) for each arc whose two ends name
        vertices with a place."""
        result = []
        for arc in self.arcs:
            first, second = self.row_named(arc.first), self.row_named(arc.second)
            if self.has_place(first) and self.has_place(second):
                result.append((arc, first, second))
        return result

    @property
    def drawn_rows(self):
        return [(first, second) for _, first, second in self.drawn]

    # -- pajek.net

    def pajek_lines(self):
        out = list(self.lines)
        if self.vertex_section is None:
            return out
        start, end = self.vertex_section
        k = 0
        for i in range(start, end):
            if is_blank_or_comment(self.lines[i]):
                continue
            v = self.vertices[k]
            k += 1
            if self.has_place(k):
                lat, lon = self.rows[k - 1]
                label = self.geo_label(k)
                x = "%.5f" % ((lon + 180) / 360 + 0.3)
                y = "%.5f" % ((180 - (lat + 90)) / 180)
                out[i] = '%s "%s" %s%s %s %s' % (v.written_number, label, " " * max(LABEL_COLUMNS - len(label), 0),
                                                 x, y, v.size_tail or "")
            else:
                label = self.geo_label(k) if k <= len(self.rows) else v.label[:WORD_WIDTH].rstrip(" ")
                out[i] = '%s "%s"' % (v.written_number, label)
                if v.size_tail is not None:
                    out[i] += " " + v.size_tail
        return out

    def pajek_text(self):
        """pajek.net as written: each line after an LF, no LF at the end."""
        return "".join("\n" + line for line in self.pajek_lines())

    # -- the notes on standard error

    def notes(self):
        net, txt = self.network_name, self.coordinates_name
        notes = []
        if self.passed_over:
            n = self.passed_over
            notes.append("zelvora: %d %s of *Arcslist, *Edgeslist or *Matrix sections in %s %s passed over: "
                         "only the lines of *Arcs and *Edges sections are drawn."
                         % (n, "line" if n == 1 else "lines", net, "was" if n == 1 else "were"))
        not_drawn = [a for a in self.arcs
                     if not (self.has_place(self.row_named(a.first)) and self.has_place(self.row_named(a.second)))]
        if not_drawn:
            n = len(not_drawn)
            notes.append("zelvora: %d %s of %s %s not drawn, as an end names no vertex or a vertex without a place "
                         "on the map; the first is line %d."
                         % (n, "arc or edge line" if n == 1 else "arc and edge lines", net,
                            "was" if n == 1 else "were", not_drawn[0].line_number))
        # The vertices: each vertex line, or each coordinate row of a network
        # without vertex lines.
        count = len(self.vertices) if self.vertices else len(self.rows)
        without = [k for k in range(1, count + 1) if not self.has_place(k)]
        if without:
            n, first = len(without), without[0]
            if self.vertices:
                v = self.vertices[first - 1]
                number, label = v.written_number, v.label[:WORD_WIDTH].rstrip(" ")
            else:
                number, label = str(first), ""
            notes.append('zelvora: %d %s no place on the map (no row in %s, or a latitude or longitude that is no '
                         'number); the first is %s "%s".'
                         % (n, "vertex has" if n == 1 else "vertices have", txt, number, label))
        unpaired = len(self.rows) - len(self.vertices) if self.vertices else 0
        if unpaired > 0:
            notes.append("zelvora: %d %s of %s %s with no vertex line of %s: each that is a place is drawn "
                         "without a name." % (unpaired, "row" if unpaired == 1 else "rows", txt,
                                              "pairs" if unpaired == 1 else "pair", net))
        return notes


def name_of(label):
    """The label up to its first comma, as inp_gps.txt names a point."""
    return label.split(",")[0] if "," in label else label.rstrip(" ")


# ---------------------------------------------------------------------------
# The cases.

class Case:
    """Input files, the answers typed, and what a user sees in the outputs,
    stated by hand: any of drawn_rows, records, labels, varnames, sizes,
    rows, notes (the Model's attributes of those names)."""

    def __init__(self, files, answers, statement, network="in.net", coordinates="in.txt"):
        self.files, self.answers, self.statement = files, answers, statement
        self.network, self.coordinates = network, coordinates


def read_source(*path):
    with open(os.path.join(*path), "rb") as f:
        return f.read()


def examples_case():
    """The example files are plain Pajek and plain geocoder output: a vertex
    line is a number, a quoted label, positions and x_fact/y_fact sizes; an
    arc line is three whole numbers; every vertex has its row, in order."""
    net = read_source(SOURCE, "examples", "cities.net")
    txt = read_source(SOURCE, "examples", "cities.txt")
    lines = latin(net).split("\r\n")
    arcs_at = next(i for i, line in enumerate(lines) if i > 0 and line.startswith("*"))
    statement = {"labels": [], "varnames": [], "sizes": [], "records": [], "notes": []}
    for line in lines[1:arcs_at]:
        number, label, rest = line.split('"', 2)
        statement["labels"].append(label)
        statement["varnames"].append("v" + number.strip())
        statement["sizes"].append(float(rest.split()[-1]))
    for line in lines[arcs_at + 1:]:
        if line:
            statement["records"].append(tuple(int(t) for t in line.split()))
    statement["drawn_rows"] = [(b, e) for b, e, _ in statement["records"]]
    rows = list(csv.reader(io.StringIO(latin(txt))))
    statement["rows"] = [(round(float(r[0]), 5), round(float(r[1]), 5)) for r in rows[1:]]
    return Case({"cities.net": net, "cities.txt": txt}, b"cities.net\ncities.txt\nY", statement,
                "cities.net", "cities.txt")


def adversarial_case():
    long_label = "L" * 60
    statement = {
        "labels": ["Tom & Jerry <cartoon>", "end ]]> of CDATA", "O'Brien, the 'quoted' one", long_label, "a>b, c<d"],
        "varnames": ["v1", "v2", "v3", "v4", "v5"],
        "sizes": [2.0, 1.5, 1.5, 3.0, 0.25],  # a line without a size keeps the one before
        "rows": [(52.37403, 4.88969), (48.85661, 2.35149), (41.38506, 2.1734), (45.76404, 4.83566),
                 (-33.86785, 151.20732)],
        # Blank and comment lines, section lines and the *Arcslist and
        # *Partition sections give no arc; two words have the value 1; 2.5
        # rounds away from zero. 99 names no vertex line but is a vertex
        # number; -3 and 0 are none.
        "records": [(1, 2, 3), (2, 99, 1), (None, None, 3), (1, 5, 1), (5, 1, 4)],
        "drawn_rows": [(1, 2), (1, 5), (5, 1)],
        "notes": ["zelvora: 1 line of *Arcslist, *Edgeslist or *Matrix sections in adv.net was passed over: only "
                  "the lines of *Arcs and *Edges sections are drawn.",
                  "zelvora: 2 arc and edge lines of adv.net were not drawn, as an end names no vertex or a vertex "
                  "without a place on the map; the first is line 12."],
    }
    return Case({n: read_source(HERE, n) for n in ("adv.net", "adv.txt")}, b"adv.net\nadv.txt\nYiiii", statement,
                "adv.net", "adv.txt")


# Places for the small cases: (latitude, longitude).
AMSTERDAM, PARIS, LYON = (52.37403, 4.88969), (48.85661, 2.35149), (45.76404, 4.83566)
ROME, OSLO, NULL_ISLAND = (41.89193, 12.51133), (59.91273, 10.74609), (0.0, 0.0)


def network(lines, end="\n"):
    return (end.join(lines) + end).encode("latin-1")


def coordinates(rows, end="\n"):
    """rows: (latitude, longitude, name) with the cells as text or numbers."""
    return ("latitude,longitude,name,desc" + end + "".join("%s,%s,%s,%s" % (lat, lon, name, end)
                                                          for lat, lon, name in rows)).encode("latin-1")


def places(*named):
    return [(lat, lon, name) for name, (lat, lon) in named]


def not_drawn(count, first_line, net="in.net"):
    if count == 1:
        return ("zelvora: 1 arc or edge line of %s was not drawn, as an end names no vertex or a vertex without a "
                "place on the map; the first is line %d." % (net, first_line))
    return ("zelvora: %d arc and edge lines of %s were not drawn, as an end names no vertex or a vertex without a "
            "place on the map; the first is line %d." % (count, net, first_line))


def without_place(count, first, txt="in.txt"):
    return ("zelvora: %d %s no place on the map (no row in %s, or a latitude or longitude that is no number); the "
            "first is %s." % (count, "vertex has" if count == 1 else "vertices have", txt, first))


def unpaired_rows(count, net="in.net", txt="in.txt"):
    return ("zelvora: %d %s of %s %s with no vertex line of %s: each that is a place is drawn without a name."
            % (count, "row" if count == 1 else "rows", txt, "pairs" if count == 1 else "pair", net))


def small(net_lines, rows, statement, end="\n"):
    return Case({"in.net": network(net_lines, end), "in.txt": coordinates(rows, end)}, b"in.net\nin.txt\nY",
                statement)


# Arc ends of every kind, each with what it names: the vertex lines carry
# 1, 2, 3 (written "03") and 4.
ENDS = [
    ("0 1", None, 1),              # 0 names no vertex
    ("1 5", 1, 5),                 # past the last vertex line: 5 is a number, no line carries it
    ("2.5 1", None, 1),            # not a whole number
    ("A B", None, None),           # words
    ("9. 2", None, 2),             # a point without digits after it is no number
    ("-1 2", None, 2),             # below 1
    ("1000000000 1", None, 1),     # past 999,999,999
    ("999999999 1", 999999999, 1),  # a vertex number no line carries
    ("03 3.0", 3, 3),              # "03" and "3.0" name the line written "03"
    ("+3 .3e1", 3, 3),             # so do "+3" and ".3e1"
    ("3 4", 3, 4),
    ("1e0 2", 1, 2),
]


def gaps_network():
    return ["*Vertices 4", '1 "Amsterdam"', '2 "Paris"', '5 "Lyon"', '9 "Rome"',
            "*Arcs", "5 9 3", "9 1", "3 5", "2 4", "1 2"]


def gaps_statement():
    # 3 and 4 name no vertex line, though the file has a third and fourth row.
    return {"drawn_rows": [(3, 4), (4, 1), (1, 2)],
            "records": [(5, 9, 3), (9, 1, 1), (3, 5, 1), (2, 4, 1), (1, 2, 1)],
            "notes": [not_drawn(2, 9)]}


def gaps_rows():
    return places(("Amsterdam", AMSTERDAM), ("Paris", PARIS), ("Lyon", LYON), ("Rome", ROME))


# Each makes a Case. The last three need the coordinates import that reads
# an empty or worded latitude or longitude as no number and a number in double
# quotes as a number, and the imports that end a line at a lone CR or LF CR.
SMALL_CASES = {
    # Vertex lines in any order: an arc end names the line that carries its
    # number, and the line pairs with the coordinate row at its position.
    "out_of_order": lambda: small(
        ["*Vertices 5", '1 "Amsterdam"', '2 "Paris"', '44 "Lyon"', '45 "Rome"', '3 "Oslo"',
         "*Arcs", "44 45 2", "3 1", "45 3 7", "*Edges", "2 44"],
        places(("Amsterdam", AMSTERDAM), ("Paris", PARIS), ("Lyon", LYON), ("Rome", ROME), ("Oslo", OSLO)),
        {"drawn_rows": [(3, 4), (5, 1), (4, 5), (2, 3)],
         "records": [(44, 45, 2), (3, 1, 1), (45, 3, 7), (2, 44, 1)],
         "varnames": ["v1", "v2", "v44", "v45", "v3"],
         "notes": []}),
    # Numbers with gaps: 3 and 4 are rows of the coordinates file but no
    # vertex line carries them.
    "gaps": lambda: small(gaps_network(), gaps_rows(), gaps_statement()),
    # Arc ends of every kind (ENDS): only "03 3.0", "+3 .3e1", "3 4" and
    # "1e0 2" are drawn.
    "ends": lambda: small(
        ["*Vertices 4", '1 "Amsterdam"', '2 "Paris"', '03 "Lyon"', '4 "Rome"', "*Arcs"] + [a for a, _, _ in ENDS],
        places(("Amsterdam", AMSTERDAM), ("Paris", PARIS), ("Lyon", LYON), ("Rome", ROME)),
        {"records": [(b, e, 1) for _, b, e in ENDS],
         "drawn_rows": [(3, 3), (3, 3), (3, 4), (1, 2)],
         "notes": [not_drawn(8, 7)]}),
    # A line that begins with no number carries its position; a number two
    # lines carry names the first of them.
    "unnumbered": lambda: small(
        ["*Vertices 5", '1 "Amsterdam"', '"Paris"', "7 Lyon", 'x "Rome"', '1 "Oslo"',
         "*Arcs", "2 7", "4 1", "7 4", "5 2"],
        places(("Amsterdam", AMSTERDAM), ("Paris", PARIS), ("Lyon", LYON), ("Rome", ROME), ("Oslo", OSLO)),
        {"drawn_rows": [(2, 3), (4, 1), (3, 4)],
         "records": [(2, 7, 1), (4, 1, 1), (7, 4, 1), (5, 2, 1)],
         "labels": ["Amsterdam", "Paris", "Lyon", "Rome", "Oslo"],
         "varnames": ["v1", "v", "v7", "vx", "v1"],
         "notes": [not_drawn(1, 11)]}),
    # Fewer coordinate rows than vertex lines: the vertices past the last row
    # have no place; pajek.net writes them without a position.
    "fewer_rows": lambda: small(
        ["*Vertices 4", '1 "Amsterdam" 0.1 0.2 0.5 x_fact 2 y_fact 2', '2 "Paris"', '3 "Lyon" X_FACT 3', '4 "Rome"',
         "*Arcs", "1 2", "2 3 4", "3 4", "4 1 2"],
        places(("Amsterdam", AMSTERDAM), ("Paris", PARIS)),
        {"drawn_rows": [(1, 2)],
         "notes": [not_drawn(3, 8), without_place(2, '3 "Lyon"')]}),
    # More coordinate rows than vertex lines: each row past the last vertex
    # line is drawn as a point without a name, 0,0 too, but no arc end names it.
    "more_rows": lambda: small(
        ["*Vertices 2", '1 "Amsterdam"', '2 "Paris" x_fact 2', "*Edges", "1 2 5", "2 3"],
        places(("Amsterdam", AMSTERDAM), ("Paris", PARIS), ("Null Island", NULL_ISLAND), ("Rome", ROME)),
        {"drawn_rows": [(1, 2)],
         "rows": [AMSTERDAM, PARIS, NULL_ISLAND, ROME],
         "notes": [not_drawn(1, 6), unpaired_rows(2)]}),
    # No vertex lines, only "*Vertices 3": arc end k is coordinate row k.
    "no_vertex_lines": lambda: small(
        ["*Vertices 3", "*Arcs", "1 2", "2 3 4", "3 4", "0 1"],
        places(("Amsterdam", AMSTERDAM), ("Null Island", NULL_ISLAND), ("Rome", ROME)),
        {"drawn_rows": [(1, 2), (2, 3)],
         "notes": [not_drawn(2, 5)]}),
    # Latitudes and longitudes that are no number leave their vertex without
    # a place; a number in double quotes is a number.
    "no_number_coordinates": lambda: small(
        ["*Vertices 6", '1 "Amsterdam"', '2 "Paris"', '3 "Lyon"', '4 "Rome"', '5 "Oslo"', '6 "Madrid"',
         "*Arcs", "1 2", "1 4", "3 4", "4 5", "6 1", "5 1"],
        [(52.37403, 4.88969, "Amsterdam"), ("", 2.35149, "Paris"), ("east", 4.83566, "Lyon"),
         ('"41.89193"', 12.51133, "Rome"), (59.91273, "", "Oslo"), ("N40.4", -3.70256, "Madrid")],
        {"drawn_rows": [(1, 4)],
         "rows": [AMSTERDAM, (None, 2.35149), (None, 4.83566), ROME, (59.91273, None), (None, -3.70256)],
         "notes": [not_drawn(5, 9), without_place(4, '2 "Paris"')]}),
    # The numbers-with-gaps network with a lone CR, and with LF CR, ending
    # every line of both files: the same lines, the same notes.
    "cr_only": lambda: small(gaps_network(), gaps_rows(), gaps_statement(), end="\r"),
    "lf_cr": lambda: small(gaps_network(), gaps_rows(), gaps_statement(), end="\n\r"),
}

CASES = {"examples": examples_case, "adversarial": adversarial_case}
CASES.update(SMALL_CASES)


class Checker:
    """Collects failed checks; finish() reports them and sets the exit status."""

    def __init__(self, what):
        self.what = what
        self.failures = []

    def equal(self, got, want, label):
        if got != want:
            self.failures.append("%s: got %r, want %r" % (label, got, want))

    def true(self, condition, label):
        if not condition:
            self.failures.append(label)

    def finish(self):
        for failure in self.failures:
            print("FAIL " + failure)
        if self.failures:
            print("%s: %d check(s) failed" % (self.what, len(self.failures)))
            sys.exit(1)
        print("%s: all checks passed" % self.what)
        sys.exit(0)


def run_files(zelvora, files, answers):
    """Runs zelvora in a fresh folder holding `files` (name to bytes), with
    `answers` as its standard input, and returns (folder, temporary directory
    object, standard error as text). Ends the script when the run does not
    end with status 0."""
    scratch = tempfile.TemporaryDirectory(prefix="zelvora-reader-")
    for name, data in files.items():
        with open(os.path.join(scratch.name, name), "wb") as f:
            f.write(data)
    result = subprocess.run([os.path.abspath(zelvora)], input=answers, cwd=scratch.name,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    stderr = latin(result.stderr)
    if result.returncode != 0:
        print("zelvora ended with status %d:\n%s" % (result.returncode, stderr))
        sys.exit(1)
    return scratch.name, scratch, stderr


def model_of(case):
    """The Model of a case, held to the case's own statement first."""
    e = Model(case.files[case.network], case.files[case.coordinates], case.network, case.coordinates)
    check = Checker("the case's statement against the reading rules")
    for name, stated in case.statement.items():
        got = e.notes() if name == "notes" else getattr(e, name)
        check.equal(got, stated, name)
    if check.failures:
        check.finish()
    return e


def run(argv, what):
    """Parses --zelvora and --case, runs the case in a fresh folder and
    returns (folder, model, temporary directory object, standard error)."""
    parser = argparse.ArgumentParser(description=what)
    parser.add_argument("--zelvora", required=True, help="the zelvora binary")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args(argv)
    case = CASES[args.case]()
    e = model_of(case)
    folder, scratch, stderr = run_files(args.zelvora, case.files, case.answers)
    return folder, e, scratch, stderr
