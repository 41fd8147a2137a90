#!/usr/bin/env python3
"""Writes the binary report form of this test from the documented .FRM layout
(1990 bytes, 16-bit little-endian numbers), independently of velc:

  0     02h 00h                 1664  25 columns x 12 bytes: width, 3 unused,
  2     end of the used area          total Y/N, decimals, contents
  4     55 expression lengths         expression, heading expression
  114   55 expression offsets   1964  page heading, group, subgroup, group
  224   1440 bytes of NUL-ended       heading, subgroup heading expressions;
        texts                         page width, lines, left and right
                                      margin, columns; double Y/N, summary
                                      Y/N, new page Y/N, option bits (1 eject
                                      before, 2 eject after, 4 plain)
  1988  02h 00h

Run it in this directory; the file is checked in."""
import struct

NONE = 0xFFFF


class Frm:
    def __init__(self):
        self.texts = []

    def expr(self, text):
        self.texts.append(text.encode('cp1252') + b'\0')
        return len(self.texts) - 1

    def build(self, heading, group, subgroup, group_heading, subgroup_heading, width, lines,
              left, right, double, summary, new_page, options, columns):
        params = struct.pack('<10H', heading, group, subgroup, group_heading, subgroup_heading,
                             width, lines, left, right, len(columns))
        params += bytes([ord(double), ord(summary), ord(new_page), options])
        lengths, offsets, area = [], [], b''
        for t in self.texts:
            offsets.append(len(area))
            lengths.append(len(t))
            area += t
        assert len(area) <= 1440 and len(self.texts) <= 55
        body = struct.pack('<2H', 2, len(area))
        body += struct.pack('<55H', *(lengths + [0] * (55 - len(lengths))))
        body += struct.pack('<55H', *(offsets + [0] * (55 - len(offsets))))
        body += area.ljust(1440, b'\0')
        fields = b''
        for (w, total, decimals, contents, head) in columns:
            fields += struct.pack('<H3sBHHH', w, b'\0\0\0', ord(total), decimals, contents, head)
        body += fields.ljust(300, b'\0')
        body += params + struct.pack('<H', 2)
        assert len(body) == 1990, len(body)
        return body


f = Frm()
heading = f.expr('Umsatz;der Kunden')
group = f.expr('aktiv')
group_heading = f.expr('Aktiv:')
name = f.expr('TRIM(name) + ", " + ort')
name_head = f.expr('Kunde')
amount = f.expr('betrag * 2')
amount_head = f.expr('Doppelt;DM')
data = f.build(heading, group, NONE, group_heading, NONE, 50, 40, 1, 1, 'Y', 'N', 'N', 0x04,
               [(18, 'N', 0, name, name_head), (9, 'Y', 1, amount, amount_head)])
with open('UMSATZ.FRM', 'wb') as out:
    out.write(data)
