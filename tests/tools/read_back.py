#!/usr/bin/env python3
"""Prints what a reader sees in a worksheet (xlrd) or a dBase table (dbfread).

usage: read_back.py xls|dbf FILE

First the line ENCODING<TAB>name: the encoding the reader took from the file (the
worksheet's CODEPAGE record, the table's language-driver byte). Then one line per row,
its cells separated by tabs; whole numbers without a fraction.
"""
import sys


def cell(value):
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def main():
    kind, path = sys.argv[1:3]
    if kind == "xls":
        import xlrd

        book = xlrd.open_workbook(path)
        sheet = book.sheet_by_index(0)
        print("ENCODING\t%s" % book.encoding)
        rows = [sheet.row_values(r) for r in range(sheet.nrows)]
    else:
        import dbfread

        table = dbfread.DBF(path, load=True, char_decode_errors="strict")
        print("ENCODING\t%s" % table.encoding)
        rows = [table.field_names] + [list(r.values()) for r in table.records]
    for row in rows:
        print("\t".join(cell(v) for v in row))


if __name__ == "__main__":
    main()
