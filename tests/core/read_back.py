"""Prints what a real reader sees in an exported file: one line per table row, the cells
joined by " | ", and lines beginning with "# " for what else a test looks at.

usage: read_back.py KIND FILE [ARG]

KIND is
  csv    Python's csv module, with the delimiter ARG
  tsv    a LibreOffice CSV conversion (tab separated, texts quoted)
  html   html.parser: the rows of every table; "# text" for text outside the tables,
         "# style" for each line of a style block, "# face" for each font face named
  xls    xlrd: the rows of the first sheet (numbers as Python shows them); "# format ROW
         COL FORMAT" for each cell
  xml    ElementTree: the ROW elements (NAME=value cells); "# field NAME LABEL" for each
         FIELD element and "# encoding" for the encoding the declaration names
  dbf    dbfread: the records; "# fields" with the column names
"""
import csv
import html.parser
import re
import sys


def show(rows):
    for row in rows:
        print(" | ".join(row))


class Tables(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.text, self.style, self.faces = [], [], [], []
        self.depth = 0
        self.cell = None
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        face = dict(attrs).get("face")
        if tag == "font" and face and face.split(",")[0] not in self.faces:
            self.faces.append(face.split(",")[0])
        if tag == "table":
            self.depth += 1
        elif tag == "tr" and self.depth:
            self.rows.append([])
        elif tag in ("td", "th") and self.depth:
            self.cell = []
        elif tag == "style":
            self.in_style = True

    def handle_endtag(self, tag):
        if tag == "table":
            self.depth -= 1
        elif tag in ("td", "th") and self.cell is not None:
            if self.rows:
                self.rows[-1].append(" ".join("".join(self.cell).split()))
            self.cell = None
        elif tag == "style":
            self.in_style = False

    def handle_data(self, data):
        if self.in_style:
            self.style += [line.strip() for line in data.splitlines() if line.strip()]
        elif self.cell is not None:
            self.cell.append(data)
        elif not self.depth and data.strip():
            self.text.append(" ".join(data.split()))


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind in ("csv", "tsv"):
        delimiter = sys.argv[3] if kind == "csv" else "\t"
        with open(path, newline="", encoding="utf-8") as f:
            show(csv.reader(f, delimiter=delimiter))
    elif kind == "html":
        with open(path, encoding="utf-8", errors="replace") as f:
            p = Tables()
            p.feed(f.read())
        show(r for r in p.rows if r)
        for t in p.text:
            print("# text", t)
        for s in p.style:
            print("# style", s)
        for face in p.faces:
            print("# face", face)
    elif kind == "xls":
        import xlrd

        book = xlrd.open_workbook(path, formatting_info=True)
        sheet = book.sheet_by_index(0)
        for r in range(sheet.nrows):
            print(" | ".join(str(c.value) for c in sheet.row_slice(r)))
        for r in range(sheet.nrows):
            for c in range(sheet.row_len(r)):
                if sheet.cell_type(r, c) == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[sheet.cell_xf_index(r, c)]
                print("# format", r, c, book.format_map[xf.format_key].format_str)
    elif kind == "xml":
        import xml.etree.ElementTree as ET

        with open(path, "rb") as f:
            m = re.match(rb'<\?xml[^>]*encoding="([^"]+)"', f.read())
        print("# encoding", m.group(1).decode() if m else "")
        for e in ET.parse(path).getroot().iter():
            if e.tag == "FIELD":
                print("# field", e.get("FieldName"), e.get("DisplayLabel"))
            elif e.tag == "ROW":
                print(" | ".join("%s=%s" % kv for kv in e.attrib.items()))
    elif kind == "dbf":
        import dbfread

        table = dbfread.DBF(path)
        print("# fields", " ".join(table.field_names))
        for record in table:
            print(" | ".join(str(v) for v in record.values()))
    else:
        sys.exit("unknown kind " + kind)


if __name__ == "__main__":
    main()
