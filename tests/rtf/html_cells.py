"""Prints the cells of the tables in an HTML file, one line per cell:
row, column, background colour (#rrggbb or empty) and text, separated by tabs. In the
text a line break (<br>) is written as \\n, a backslash as \\\\ and a tab as \\t."""
import html.parser
import re
import sys


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows = []
        self.text = None
        self.background = ""

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tr":
            self.rows.append([])
        elif tag in ("td", "th"):
            self.text = []
            self.background = ""
        if self.text is None:
            return
        if tag == "br":
            self.text.append("\0")
        m = re.search(r"background(?:-color)?:\s*(#[0-9a-fA-F]{6})", a.get("style") or "")
        if m:
            self.background = m.group(1).lower()
        if a.get("bgcolor"):
            self.background = a["bgcolor"].lower()

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.text is not None:
            t = re.sub(r"[ \t\r\n]+", " ", "".join(self.text))
            # An empty paragraph is exported as a lone <br>: line breaks at either end
            # of a cell are layout, not text.
            t = "\n".join(part.strip(" ") for part in t.split("\0")).strip(" \n")
            self.rows[-1].append((self.background, t))
            self.text = None

    def handle_data(self, data):
        if self.text is not None:
            self.text.append(data)


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        p = Cells()
        p.feed(f.read())
    out = []
    for r, row in enumerate(p.rows):
        for c, (bg, text) in enumerate(row):
            esc = text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
            out.append(f"{r}\t{c}\t{bg}\t{esc}")
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


main()
