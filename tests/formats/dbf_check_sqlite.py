#!/usr/bin/env python3
"""Compares a dBase table (read with dbfread) with the SQLite table it was exported from
(read with Python's sqlite3), column by column in order, and reports every difference.

usage: dbf_check_sqlite.py FILE.dbf DATABASE TABLE

Text is compared as dBase can hold it: in the table's code page, a character the code
page lacks as "?", cut to the column's width, without trailing blanks. Date-times are
compared by their date (a dBase III date column has no time). Exit status 1 when a value
differs.
"""
import datetime
import sqlite3
import sys

import dbfread


def expected_text(value, field, encoding):
    b = str(value).encode(encoding, errors="replace")[: field.length]
    return b.decode(encoding).rstrip(" ")


def main():
    path, db, table_name = sys.argv[1:4]
    table = dbfread.DBF(path, load=False, char_decode_errors="strict")
    con = sqlite3.connect(db)
    cur = con.execute('SELECT * FROM "%s"' % table_name.replace('"', '""'))
    columns = [d[0] for d in cur.description]
    blobs = set()
    rows = cur.fetchall()
    for i, name in enumerate(columns):
        if any(isinstance(r[i], bytes) for r in rows):
            blobs.add(i)
    kept = [i for i in range(len(columns)) if i not in blobs]
    if len(kept) != len(table.fields):
        sys.exit("%d columns in the table, %d in the source" % (len(table.fields), len(kept)))
    records = list(table)
    problems = []
    if len(records) != len(rows):
        problems.append("%d records, %d source rows" % (len(records), len(rows)))
    for n, (record, row) in enumerate(zip(records, rows), 1):
        for field, i in zip(table.fields, kept):
            got, src = record[field.name], row[i]
            if src is None:
                want = "" if field.type == "C" else None
            elif field.type == "C":
                want = expected_text(src, field, table.encoding)
            elif field.type == "N":
                want = int(src) if field.decimal_count == 0 else round(float(src), field.decimal_count)
            elif field.type == "L":
                want = str(src).lower() in ("1", "true", "t")
            elif field.type == "D":
                want = datetime.date.fromisoformat(str(src)[:10])
            else:
                want = src
            if got != want:
                problems.append("record %d, %s: read %r, source %r" % (n, columns[i], got, src))
    for p in problems:
        print(p)
    print("%d records checked" % len(records))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
