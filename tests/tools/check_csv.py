"""Reads a CSV written by mzexport with Python's csv module and compares it with the
database it came from: text columns must be equal byte for byte, NULLs empty, integers
equal after removing the grouping separator.

usage: check_csv.py DB TABLE CSV TEXT_COLUMNS INT_COLUMNS
"""
import csv
import sqlite3
import sys

db, table, path, text_cols, int_cols = sys.argv[1:6]
text_cols = [c for c in text_cols.split(",") if c]
int_cols = [c for c in int_cols.split(",") if c]

con = sqlite3.connect(db)
con.text_factory = str
cur = con.execute(f'SELECT * FROM "{table}"')
names = [d[0] for d in cur.description]
rows = cur.fetchall()

with open(path, newline="", encoding="utf-8") as f:
    got = list(csv.reader(f, delimiter=";"))

problems = []
header, data = got[0], got[1:]
if len(data) != len(rows):
    problems.append(f"{len(data)} records in the CSV, {len(rows)} in the table")
for r, (want, have) in enumerate(zip(rows, data), start=1):
    cells = dict(zip(header, have))
    for c in text_cols:
        w = want[names.index(c)]
        w = "" if w is None else w
        if cells.get(c) != w:
            problems.append(f"record {r} column {c}: {cells.get(c)!r} != {w!r}")
    for c in int_cols:
        w = want[names.index(c)]
        h = cells.get(c, "").replace(",", "")
        if (w is None and h != "") or (w is not None and int(h) != w):
            problems.append(f"record {r} column {c}: {cells.get(c)!r} != {w!r}")
if problems:
    print("\n".join(problems[:20]))
    sys.exit(1)
print(f"{len(data)} records compared")
