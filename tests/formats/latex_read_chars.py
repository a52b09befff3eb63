#!/usr/bin/env python3
"""Checks the characters of a PDF's text against the labels that precede them.

usage: latex_read_chars.py TEXTFILE

TEXTFILE is pdftotext's text of a document whose cells hold items "HEX:c|": a code point
in hexadecimal, a colon, the character, a bar. Prints one line per item whose text is not
the character: a letter may come back as the letters TeX built it from (its base letter
is then there), a symbol or modifier as any glyph; spaces and format characters may come
back as nothing. Exit status 1 when a line was printed, 2 when no item was found.
"""
import re
import sys
import unicodedata

# Letters whose glyph in the fonts is another letter's of the same look (and named so):
# Cyrillic I, J, i, j are the Latin ones, the capital D with stroke is the capital eth.
SAME_GLYPH = {0x0406: "I", 0x0408: "J", 0x0456: "i", 0x0458: "j", 0x0110: "\u00d0"}


def same(got, want):
    return any(unicodedata.normalize(form, got) == unicodedata.normalize(form, want) for form in ("NFC", "NFKC"))


def main():
    text = open(sys.argv[1], encoding="utf-8").read()
    items = re.findall(r"([0-9A-F]{4,5}):(.*?)\|", text, re.S)
    if not items:
        print("no items in the text")
        return 2
    bad = 0
    for label, got in items:
        code = int(label, 16)
        want = chr(code)
        got = re.sub(r"\s", "", got)
        if same(got, want) or SAME_GLYPH.get(code) == got:
            continue
        category = unicodedata.category(want)
        if category in ("Lu", "Ll", "Lt", "Lo"):
            base = unicodedata.normalize("NFD", want)[0]
            if base in got:
                continue
        elif category in ("Zs", "Cf") or got:
            continue
        print("%s %s reads as %r" % (label, want, got))
        bad += 1
    print("%d items" % len(items), file=sys.stderr)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
