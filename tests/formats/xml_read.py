#!/usr/bin/env python3
"""Reads an XML data packet with ElementTree and prints what that reader sees.

usage: xml_read.py FILE

One line per FIELD and per ROW element, in document order: the tag, then each attribute
as NAME=HEX (the value's UTF-8 bytes in hex), separated by tabs.
"""
import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.parse(sys.argv[1]).getroot()
    if root.tag != "DATAPACKET":
        sys.exit("root element is %r, not DATAPACKET" % root.tag)
    for element in root.iter():
        if element.tag in ("FIELD", "ROW"):
            parts = [element.tag] + ["%s=%s" % (k, v.encode("utf-8").hex()) for k, v in element.attrib.items()]
            print("\t".join(parts))


if __name__ == "__main__":
    main()
