"""Prints what openpyxl reads from a workbook, one cell a line:

ROW COL TYPE VALUE FORMAT

ROW and COL count from 0; TYPE is the Python type of the value (str, int, float, bool,
datetime, date, time, None for an empty cell), VALUE its repr (dates and times as ISO
text), FORMAT the cell's number format. Then the sheet's settings, one a line:
"freeze CELL", "filter RANGE", "width COL WIDTH", "header TEXT", "footer TEXT" and
"font ROW COL NAME SIZE BOLD ITALIC UNDERLINE STRIKE COLOR" for the first two rows.

usage: read_xlsx.py FILE.xlsx
"""
import datetime
import sys

import openpyxl
from openpyxl.utils import get_column_letter


def show(v):
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
        return v.isoformat()
    return repr(v)


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheet = book.worksheets[0]
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            print(cell.row - 1, cell.column - 1, type(cell.value).__name__, show(cell.value), cell.number_format)
    print("freeze", sheet.freeze_panes)
    print("filter", sheet.auto_filter.ref)
    for c in range(1, sheet.max_column + 1):
        dim = sheet.column_dimensions.get(get_column_letter(c))
        if dim is not None and dim.width:
            print("width", c - 1, round(dim.width))
    print("header", sheet.oddHeader.center.text)
    print("footer", sheet.oddFooter.center.text)
    for row in sheet.iter_rows(max_row=2):
        for cell in row:
            f = cell.font
            color = f.color.rgb if f.color is not None and f.color.type == "rgb" else None
            print("font", cell.row - 1, cell.column - 1, f.name, f.sz, bool(f.b), bool(f.i), f.u, bool(f.strike), color)


main()
