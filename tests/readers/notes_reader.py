#!/usr/bin/env python3
"""The notes on standard error, as a user reads them at the end of a run:
how many arc and edge lines were not drawn and the line number of the first,
how many vertices have no place and the number and label of the first, how
many coordinate rows pair with no vertex line, and how many lines of sections
that are not drawn were passed over; each only where it applies, and the
exit status 0 all the same."""
import sys

import zelvora_case


def main():
    _folder, e, _scratch, stderr = zelvora_case.run(sys.argv[1:], __doc__)
    check = zelvora_case.Checker("notes")
    # The error dialogue's questions go to standard error too; the notes are
    # the lines that begin with the program's name.
    notes = [line for line in stderr.split("\n") if line.startswith("zelvora: ")]
    check.equal(notes, e.notes(), "notes on standard error")
    check.true(stderr.endswith("\n") or stderr == "", "standard error ends with a line end")
    check.finish()


if __name__ == "__main__":
    main()
