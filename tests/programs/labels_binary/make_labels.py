#!/usr/bin/env python3
"""Writes the binary label forms of this test from the documented .LBL layout
(1034 bytes, 16-bit little-endian numbers), independently of velc:

  0     02h            61  height    67  lines between   73   16 lines x 60
  1-60  remarks        63  width     69  spaces between  1033 02h
                       65  margin    71  labels across

Run it in this directory; the files are checked in."""
import struct


def lbl(remarks, height, width, margin, lines, spaces, across, exprs):
    assert len(exprs) <= 16
    body = bytes([2]) + remarks.encode('cp1252').ljust(60, b' ')
    body += struct.pack('<6H', height, width, margin, lines, spaces, across)
    for i in range(16):
        text = exprs[i] if i < len(exprs) else ''
        body += text.encode('cp1252').ljust(60, b' ')
    body += bytes([2])
    assert len(body) == 1034
    return body


FORMS = {
    # Every field set: four across, a margin, blanks and lines between.
    'VIER.LBL': lbl('Vier nebeneinander', 3, 9, 1, 2, 2, 4,
                    ['TRIM(name)', 'ort', 'nr']),
    # One across: the widest line is cut, a number is padded.
    'EINS.LBL': lbl('Einzeln', 2, 6, 0, 0, 0, 1, ['name + ort', 'betrag']),
}

if __name__ == '__main__':
    for name, data in FORMS.items():
        with open(name, 'wb') as f:
            f.write(data)
