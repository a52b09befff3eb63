"""Reads HTML pages written by mzexport with Python's html.parser and compares their
table with the database it came from: one caption row per page naming the columns, then
the records in order; text columns must be equal to the database's values, with each
line break (CR, LF, CR LF, LF LF ...) shown as one line break and NULL as a no-break
space (an empty text too).

usage: check_html.py DB TABLE TEXT_COLUMNS PAGE [PAGE ...]
"""
import html.parser
import re
import sqlite3
import sys


class Table(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []       # (class of the first cell, [cell texts])
        self.charset = None
        self.cell = None
        self.row = None
        self.first_class = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and "charset=" in (a.get("content") or ""):
            self.charset = a["content"].split("charset=")[1].strip().lower()
        elif tag == "tr" and self.row is None:
            self.row, self.first_class = [], None
        elif tag == "td" and self.row is not None and a.get("class") != "TrBC":
            if self.first_class is None:
                self.first_class = a.get("class")
            self.cell = ""
        elif tag == "br" and self.cell is not None:
            self.cell += "\n"

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(self.cell)
            self.cell = None
        elif tag == "tr" and self.row is not None:
            if self.first_class in ("ThRows", "TrOdd", "TrRows"):
                self.rows.append((self.first_class, self.row))
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def shown(value):
    if value is None or value == "":
        return "\xa0"
    return re.sub(r"[\r\n][\r\n]?", "\n", value)


def main():
    db, table, text_cols = sys.argv[1:4]
    pages = sys.argv[4:]
    text_cols = [c for c in text_cols.split(",") if c]
    con = sqlite3.connect(db)
    cur = con.execute('SELECT * FROM "%s"' % table.replace('"', '""'))
    names = [d[0] for d in cur.description]
    want = cur.fetchall()

    problems = []
    header = None
    data = []
    for page in pages:
        with open(page, encoding="utf-8", newline="") as f:
            text = f.read()
        if "\n" in text.replace("\r\n", ""):
            problems.append(page + ": a line does not end in CR LF")
        parser = Table()
        parser.feed(text)
        parser.close()
        if parser.charset != "utf-8":
            problems.append("%s: declares charset %r" % (page, parser.charset))
        heads = [cells for cls, cells in parser.rows if cls == "ThRows"]
        if len(heads) != 1:
            problems.append("%s: %d caption rows" % (page, len(heads)))
        elif header is None:
            header = heads[0]
        elif heads[0] != header:
            problems.append(page + ": another caption row")
        rows = [(cls, cells) for cls, cells in parser.rows if cls != "ThRows"]
        for i, (cls, _) in enumerate(rows):
            if cls != ("TrOdd" if i % 2 == 0 else "TrRows"):
                problems.append("%s: row %d has class %s" % (page, i + 1, cls))
        data += [cells for _, cells in rows]

    if len(data) != len(want):
        problems.append("%d records in the pages, %d in the table" % (len(data), len(want)))
    exported = header or []
    for r, (row, have) in enumerate(zip(want, data), start=1):
        cells = dict(zip(exported, have))
        values = dict(zip(names, row))
        for c in text_cols:
            if c not in cells:
                problems.append("column %s missing" % c)
                continue
            if cells[c] != shown(values[c]):
                problems.append("record %d, %s: %r in the page, %r in the table" % (r, c, cells[c], shown(values[c])))
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)


if __name__ == "__main__":
    main()
