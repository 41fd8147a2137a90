* BROWSE over 1 000 records in the order of a unique index: paging, a key
* edited into a new place and into a duplicate, appending and deleting.
USE leer
FOR i = 1 TO 1000
   APPEND BLANK
   REPLACE nr WITH 2 * i, name WITH "N" + LTRIM(STR(i))
NEXT
INDEX ON nr TO bnr UNIQUE
GO TOP
BROWSE FIELDS nr, name
? RECNO(), nr, RECCOUNT()
GO BOTTOM
BROWSE FIELDS nr, name, ort TITLE "Zahlen;Nummer;;Ort"
? RECNO(), nr, DELETED(), RECCOUNT()
* The index holds every record once, in ascending order.
GO TOP
n = 0
last = -1
ok = .T.
DO WHILE .NOT. EOF()
   n = n + 1
   ok = ok .AND. nr > last
   last = nr
   SKIP
ENDDO
? n, ok
SEEK 11
? FOUND(), name
SEEK 12
? FOUND(), name
