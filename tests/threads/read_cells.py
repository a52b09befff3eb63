#!/usr/bin/env python3
"""Prints the rows of an exported file as its reader sees them, one line per row, cells
separated by tabs (a tab, line break or backslash inside a cell as \\t, \\n, \\\\).

usage: read_cells.py KIND FILE [TABLE]

KIND: xls (xlrd), dbf (dbfread), csv (the csv module, ";" between cells), html (html.parser: the cells of
every table row; also LibreOffice's HTML of an RTF document), xml (ElementTree: the
attributes of every ROW in the order of the FIELD list), sql (the script run by sqlite3,
then every row of TABLE), xlsx (openpyxl), json (the json module: the keys of the first object,
then every object's values), md (python3-markdown's tables, then as html). Whole numbers are
printed without a fraction.
"""
import csv
import html.parser
import sqlite3
import sys
import xml.etree.ElementTree as ET


def text(value):
    if value is None:
        return ""
    if isinstance(value, float) and value.is_integer():
        value = int(value)
    return str(value).replace("\\", "\\\\").replace("\t", "\\t").replace("\r\n", "\n").replace("\n", "\\n")


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag in ("td", "th") and self.row is not None:
            self.cell = ""
        elif tag == "br" and self.cell is not None:
            self.cell += "\0"

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.cell is not None:
            # Blanks and line breaks of the source run together as a browser shows them;
            # only <br> breaks the cell's text.
            lines = self.cell.split("\0")
            self.row.append("\n".join(" ".join(line.split()) for line in lines).strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.rows.append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def rows(kind, path, table):
    if kind == "xls":
        import xlrd

        sheet = xlrd.open_workbook(path).sheet_by_index(0)
        return [sheet.row_values(r) for r in range(sheet.nrows)]
    if kind == "dbf":
        import dbfread

        t = dbfread.DBF(path, load=True, char_decode_errors="strict")
        return [t.field_names] + [list(r.values()) for r in t.records]
    if kind == "csv":
        with open(path, newline="", encoding="utf-8") as f:
            return list(csv.reader(f, delimiter=";"))
    if kind == "html":
        with open(path, encoding="utf-8", errors="strict") as f:
            p = Cells()
            p.feed(f.read())
        return p.rows
    if kind == "xml":
        root = ET.parse(path).getroot()
        names = [f.get("FieldName") for f in root.iter("FIELD")]
        return [names] + [[r.get(n) for n in names] for r in root.iter("ROW")]
    if kind == "sql":
        db = sqlite3.connect(":memory:")
        with open(path, encoding="utf-8") as f:
            db.executescript(f.read())
        cur = db.execute('SELECT * FROM "%s"' % table.replace('"', '""'))
        return [[d[0] for d in cur.description]] + [list(r) for r in cur]
    if kind == "xlsx":
        import openpyxl

        sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
        return [list(r) for r in sheet.iter_rows(values_only=True)]
    if kind == "json":
        import json

        with open(path, encoding="utf-8") as f:
            records = json.load(f)
        names = list(records[0].keys()) if records else []
        return [names] + [[r[n] for n in names] for r in records]
    if kind == "md":
        import markdown

        with open(path, encoding="utf-8") as f:
            p = Cells()
            p.feed(markdown.markdown(f.read(), extensions=["tables"]))
        return p.rows
    sys.exit("unknown kind " + kind)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for row in rows(sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else ""):
        print("\t".join(text(v) for v in row))


if __name__ == "__main__":
    main()
