* Work areas: USE, GO, SKIP and the file boundaries.
USE kunden
? RECCOUNT(), RECNO(), name, nr, BOF(), EOF()
SKIP -1
? RECNO(), BOF(), EOF(), "[" + name + "]"
SKIP
? RECNO(), name
GO BOTTOM
? RECNO(), name
SKIP
? RECNO(), EOF(), "[" + name + "]"
SKIP -1
? RECNO(), name
GOTO 3
? RECNO(), name, betrag, seit, aktiv
GO TOP
SKIP 2
? RECNO(), kunden->name, A->ort
SET DELETED ON
GO 4
? RECNO(), DELETED(), name
SKIP -1
? RECNO(), name
SKIP
? RECNO(), name
SET DELETED OFF
SET FILTER TO ort = "Kiel"
? RECNO(), name
SKIP
? RECNO(), name
SKIP
? RECNO(), EOF()
SKIP -1
? RECNO(), name
SET FILTER TO
? RECNO(), name
?
DO WHILE .NOT. EOF()
   ?? TRIM(name) + " "
   SKIP
ENDDO
* SCAN goes over the whole table, wherever the area stood.
GO 4
?
SCAN FOR ort = "Bonn"
   ?? TRIM(name) + " "
ENDSCAN
? EOF()
? DBF(), FCOUNT(), FIELDNAME(2), FIELDNAME(9) = ""
USE
? USED(), EOF(), BOF(), DBF() = ""
