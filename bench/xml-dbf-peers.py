#!/usr/bin/env python3
"""The peers of bench/xml-dbf-bench: the bench table written by pandas' DataFrame.to_xml
(lxml parser when available, else etree) and by the dbf module (python3-dbf, dBase III).

usage: xml-dbf-peers.py xml|dbf DATABASE OUTPUT

Prints "read SECONDS write SECONDS": reading the table from SQLite, then writing the file
(for dbf the two are one loop, so reading is counted in write).
"""
import datetime
import sqlite3
import sys
import time


def xml(db, out):
    import pandas

    try:
        import lxml  # noqa: F401

        parser = "lxml"
    except ImportError:
        parser = "etree"
    t0 = time.perf_counter()
    con = sqlite3.connect(db)
    frame = pandas.read_sql_query("SELECT * FROM bench", con)
    t1 = time.perf_counter()
    frame.to_xml(out, index=False, parser=parser)
    t2 = time.perf_counter()
    print("read %.3f write %.3f parser %s" % (t1 - t0, t2 - t1, parser))


def dbf(db, out):
    import dbf as dbfmodule

    t0 = time.perf_counter()
    con = sqlite3.connect(db)
    width = lambda column: con.execute("SELECT max(length(%s)) FROM bench" % column).fetchone()[0] or 1
    layout = ("id N(11,0); name C(%d); qty N(6,0); price N(15,4); amount N(15,4); day D; stamp D; flag L; note C(%d)"
            % (width("name"), width("note")))
    table = dbfmodule.Table(out, layout, codepage="cp1252", dbf_type="db3")
    table.open(mode=dbfmodule.READ_WRITE)
    day = datetime.date.fromisoformat
    for r in con.execute("SELECT * FROM bench"):
        table.append((r[0], r[1], r[2], r[3], r[4], day(r[5]), day(r[6][:10]), bool(r[7]), r[8] or ""))
    table.close()
    print("read 0 write %.3f" % (time.perf_counter() - t0))


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in ("xml", "dbf"):
        sys.exit(__doc__)
    {"xml": xml, "dbf": dbf}[sys.argv[1]](sys.argv[2], sys.argv[3])
