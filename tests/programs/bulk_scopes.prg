* Bulk statements: scopes, LIST and DISPLAY of records, COUNT, SUM, LOCATE.
USE kunden
LIST name, nr
GO 2
DISPLAY
DISPLAY name NEXT 2 OFF
LIST name FOR ort = "Kiel"
GO 1
LIST name WHILE nr < 40
COUNT FOR nr > 25 TO n
SUM nr TO s
AVERAGE betrag TO a
? n, s, a
LOCATE FOR ort = "Bonn"
? FOUND(), RECNO(), TRIM(name)
REPLACE ALL nr WITH nr + 1 FOR ort = "Kiel"
DELETE RECORD 1
LIST nr
