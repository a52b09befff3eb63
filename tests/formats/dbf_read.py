#!/usr/bin/env python3
"""Reads a dBase table with dbfread and prints what that reader sees.

usage: dbf_read.py FILE

First the line ENCODING<TAB>name (the encoding dbfread takes from the language-driver
byte), then one FIELD line per column (name, type, length, decimals), then one ROW line
per record: each value as a typed text, separated by tabs:
  None, s:HEX (text, UTF-8 bytes in hex), i:INT, f:REPR, b:True|False, d:YYYY-MM-DD.
"""
import datetime
import sys

import dbfread


def show(value):
    if value is None:
        return "None"
    if isinstance(value, bool):
        return "b:%s" % value
    if isinstance(value, int):
        return "i:%d" % value
    if isinstance(value, float):
        return "f:%r" % value
    if isinstance(value, datetime.date):
        return "d:%s" % value.isoformat()
    if isinstance(value, str):
        return "s:%s" % value.encode("utf-8").hex()
    raise TypeError("unexpected %r" % (value,))


def main():
    table = dbfread.DBF(sys.argv[1], load=False, char_decode_errors="strict")
    print("ENCODING\t%s" % table.encoding)
    for f in table.fields:
        print("FIELD\t%s\t%s\t%d\t%d" % (f.name, f.type, f.length, f.decimal_count))
    for record in table:
        print("\t".join(["ROW"] + [show(v) for v in record.values()]))


if __name__ == "__main__":
    main()
