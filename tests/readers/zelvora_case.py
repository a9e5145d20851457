"""The reader cases: runs zelvora on a pair of input files in a fresh folder
and says what the run must have written there.

Two cases:
  examples     examples/cities.net and examples/cities.txt, answer Y
  adversarial  adv.net and adv.txt next to this file, answer Y: labels with
               & < > ]]> quotes and commas, blank and comment lines in both
               sections of the network, a tab-separated vertex line and arc,
               an arc of two words, a value with drawing attributes, a second
               section header, an *Arcslist and a *Partition section, vertex
               numbers outside the vertices, a 60-character label, CR LF line
               ends. The 60-character label is longer than the
               `geo` label field, so the run asks twice (at the import and at
               the pairing) and is answered Ignore; the label is stored cut.

Texts are compared as bytes (read with latin-1, one character per byte).
"""
import argparse
import csv
import io
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))


class Expected:
    """What the run writes for one case."""

    def __init__(self):
        self.lines = []       # `lines`: every network line, line ends removed, trailing blanks removed
        self.deleted = 0      # records of `lines` marked deleted (the head up to the arcs header)
        self.vertex_lines = []  # `words`.`line`: every vertex line, blank and comment lines passed over
        self.labels = []      # `words`.`word`: one per vertex line
        self.varnames = []    # `words`.`varname`
        self.sizes = []       # `words`.`size`
        self.coords = []      # `geo`: (latitude, longitude) per coordinate row
        self.arcs = []        # `vertices`: (begin, end, weight) per arc or edge line
        self.arc_lines = []   # the arc and edge lines, each drawn as one line string

    def geo_label(self, k):
        """The label paired with coordinate row k (from 0), as `geo` holds it."""
        return self.labels[k][:50] if k < len(self.labels) else ""


def latin(b):
    return b.decode("latin-1")


def split_lines(data):
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [latin(line.rstrip(b"\r")[:160].rstrip(b" ")) for line in lines]


def examples_expected():
    """The example files are plain Pajek and plain geocoder output: a vertex
    line is a number, a quoted label, positions and x_fact/y_fact sizes; an
    arc line is three whole numbers."""
    e = Expected()
    with open(os.path.join(SOURCE, "examples", "cities.net"), "rb") as f:
        e.lines = split_lines(f.read())
    arcs_at = next(i for i, line in enumerate(e.lines) if i > 0 and line.startswith("*"))
    e.deleted = arcs_at + 1
    e.vertex_lines = e.lines[1:arcs_at]
    for line in e.vertex_lines:
        number, label, rest = line.split('"', 2)
        e.labels.append(label)
        e.varnames.append("v" + number.strip())
        e.sizes.append(float(rest.split()[-1]))
    for line in e.lines[arcs_at + 1:]:
        begin, end, weight = (int(t) for t in line.split())
        e.arcs.append((begin, end, weight))
        e.arc_lines.append(line)
    with open(os.path.join(SOURCE, "examples", "cities.txt"), "rb") as f:
        rows = list(csv.reader(io.StringIO(latin(f.read()))))
    e.coords = [(round(float(r[0]), 5), round(float(r[1]), 5)) for r in rows[1:]]
    return e


def adversarial_expected():
    e = Expected()
    with open(os.path.join(HERE, "adv.net"), "rb") as f:
        e.lines = split_lines(f.read())
    e.deleted = 9  # "*Vertices", seven block lines (a comment and a blank one), "*Arcs"
    e.vertex_lines = e.lines[1:2] + e.lines[3:4] + e.lines[5:8]
    long_label = "L" * 60
    e.labels = ["Tom & Jerry <cartoon>", "end ]]> of CDATA", "O'Brien, the 'quoted' one", long_label, "a>b, c<d"]
    e.varnames = ["v1", "v2", "v3", "v4", "v5"]
    e.sizes = [2.0, 1.5, 1.5, 3.0, 0.25]  # a line without a size keeps the one before
    e.coords = [(52.37403, 4.88969), (48.85661, 2.35149), (41.38506, 2.1734), (45.76404, 4.83566),
                (-33.86785, 151.20732)]
    # Blank and comment lines, section lines and the *Arcslist and *Partition
    # sections give no arc; two words have the value 1; 2.5 rounds away from zero.
    e.arc_lines = ["1 2 3", "2 99 1", "-3 0 2.5", "1\t5", "5 1 4 c Blue"]
    e.arcs = [(1, 2, 3), (2, 99, 1), (-3, 0, 3), (1, 5, 1), (5, 1, 4)]
    return e


def is_blank_or_comment(line):
    """A line of only blanks and tabs, or one whose first other byte is %."""
    rest = line.lstrip(" \t")
    return rest == "" or rest[0] == "%"


def width_text(line):
    """The width under Y of an arc line: the first word of its value when it
    is a number, else 1 (a line of two words has the value 1)."""
    words = line.split()
    if words and words[0].endswith(":"):
        words = words[1:]
    value = words[2] if len(words) > 2 else "1"
    return value if re.fullmatch(r"[+-]?(\d+(\.\d+)?|\.\d+)([eE][+-]?\d+)?", value) else "1"


CASES = {
    "examples": (lambda: [(os.path.join(SOURCE, "examples", n), n) for n in ("cities.net", "cities.txt")],
                 b"cities.net\ncities.txt\nY", examples_expected),
    "adversarial": (lambda: [(os.path.join(HERE, n), n) for n in ("adv.net", "adv.txt")],
                    b"adv.net\nadv.txt\nYiiii", adversarial_expected),
}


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
    object). Ends the script when the run does not end with status 0."""
    scratch = tempfile.TemporaryDirectory(prefix="zelvora-reader-")
    for name, data in files.items():
        with open(os.path.join(scratch.name, name), "wb") as f:
            f.write(data)
    result = subprocess.run([os.path.abspath(zelvora)], input=answers, cwd=scratch.name,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    if result.returncode != 0:
        print("zelvora ended with status %d:\n%s" % (result.returncode, result.stderr.decode("latin-1")))
        sys.exit(1)
    return scratch.name, scratch


def run(argv, what):
    """Parses --zelvora and --case, runs the case in a fresh folder and
    returns (folder, expected, temporary directory object)."""
    parser = argparse.ArgumentParser(description=what)
    parser.add_argument("--zelvora", required=True, help="the zelvora binary")
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    args = parser.parse_args(argv)
    inputs, answers, expected = CASES[args.case]
    files = {}
    for source, name in inputs():
        with open(source, "rb") as f:
            files[name] = f.read()
    folder, scratch = run_files(args.zelvora, files, answers)
    return folder, expected(), scratch
