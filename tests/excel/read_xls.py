"""Prints what xlrd reads from a worksheet file, one cell a line:

ROW COL TYPE VALUE FORMAT

TYPE is xlrd's cell type (text, number, date, bool, empty ...), VALUE the text (repr),
the number (repr) or the date as ISO text (or the error xlrd gives for a serial number
that is no date), FORMAT the cell's number format. Then one line
"width COL WIDTH" per column width and "font INDEX NAME HEIGHT BOLD ITALIC" per font.

usage: read_xls.py FILE.xls
"""
import sys

import xlrd

TYPES = {
    xlrd.XL_CELL_EMPTY: "empty",
    xlrd.XL_CELL_TEXT: "text",
    xlrd.XL_CELL_NUMBER: "number",
    xlrd.XL_CELL_DATE: "date",
    xlrd.XL_CELL_BOOLEAN: "bool",
    xlrd.XL_CELL_ERROR: "error",
    xlrd.XL_CELL_BLANK: "blank",
}


def main():
    book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
    sheet = book.sheet_by_index(0)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            if cell.ctype == xlrd.XL_CELL_DATE:
                try:
                    y, mo, d, h, mi, s = xlrd.xldate_as_tuple(cell.value, book.datemode)
                    value = "%04d-%02d-%02d %02d:%02d:%02d" % (y, mo, d, h, mi, s)
                except xlrd.xldate.XLDateError as e:
                    # Before 1900-03-01 the serial numbers of spreadsheets are not dates.
                    value = "%s(%r)" % (type(e).__name__, cell.value)
            else:
                value = repr(cell.value)
            xf = book.xf_list[cell.xf_index]
            fmt = book.format_map[xf.format_key].format_str
            print(r, c, TYPES[cell.ctype], value, fmt)
    for c in sorted(sheet.colinfo_map):
        print("width", c, sheet.colinfo_map[c].width)
    for i, f in enumerate(book.font_list):
        print("font", i, f.name, f.height, f.bold, f.italic)


if __name__ == "__main__":
    main()
