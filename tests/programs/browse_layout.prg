* BROWSE's layout: three records over five rows, Page Down on the last
* record, columns wider than the window scrolled with Ctrl+Right, WIDTH
* cutting the columns, NOEDIT, a click on a cell, the wheel and the arrow of
* the scroll bar, FREEZE and NOAPPEND.
USE kunden
SET FILTER TO nr < 35
GO TOP
BROWSE FIELDS name, nr
? "1:", RECNO()
SET FILTER TO
GO TOP
BROWSE FIELDS name, ort, nr, betrag, seit, aktiv, name, ort, nr
? "2:", RECNO()
GO TOP
BROWSE WIDTH 4 NOEDIT
? "3:", RECNO(), name
GO TOP
BROWSE FIELDS name, ort FREEZE ort NOAPPEND
? "4:", RECNO(), name, ort, RECCOUNT()
