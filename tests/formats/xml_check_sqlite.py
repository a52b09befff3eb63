#!/usr/bin/env python3
"""Compares an XML data packet (read with ElementTree) with the SQLite table it was
exported from (read with Python's sqlite3), and reports every difference.

usage: xml_check_sqlite.py FILE.xml DATABASE TABLE

The packet must have its METADATA block. Compared are the fields whose FieldType is text
or integer (exported with the integer format "0"): the ROW attribute (named by
AttributeName, else FieldName) must equal the source value, "" for NULL. Exit status 1
when a value differs.
"""
import sqlite3
import sys
import xml.etree.ElementTree as ET

COMPARED = {"ftString", "ftWideString", "ftInteger", "ftSmallint", "ftWord", "ftAutoInc", "ftLargeint"}


def main():
    path, db, table = sys.argv[1:4]
    root = ET.parse(path).getroot()
    fields = root.findall("./METADATA/FIELDS/FIELD")
    rows = root.findall("./ROWDATA/ROW")
    con = sqlite3.connect(db)
    cur = con.execute('SELECT * FROM "%s"' % table.replace('"', '""'))
    index = {d[0]: i for i, d in enumerate(cur.description)}
    source = cur.fetchall()
    problems = []
    if len(rows) != len(source):
        problems.append("%d rows, %d source rows" % (len(rows), len(source)))
    checked = 0
    for n, (row, src) in enumerate(zip(rows, source), 1):
        for f in fields:
            if f.get("FieldType") not in COMPARED:
                continue
            name = f.get("FieldName")
            attribute = f.get("AttributeName", name)
            want = "" if src[index[name]] is None else str(src[index[name]])
            got = row.get(attribute)
            checked += 1
            if got != want:
                problems.append("row %d, %s: read %r, source %r" % (n, name, got, want))
    for p in problems:
        print(p)
    print("%d values checked" % checked)
    sys.exit(1 if problems or checked == 0 else 0)


if __name__ == "__main__":
    main()
