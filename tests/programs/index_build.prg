* Index building: INDEX ON with FOR and UNIQUE, SEEK in the new index,
* REINDEX after key fields changed while the index was closed, and SORT.
USE kunden
INDEX ON name TO kn
? INDEXORD(), NDX(1), INDEXKEY(1)
?
DO WHILE .NOT. EOF()
   ?? TRIM(name) + " "
   SKIP
ENDDO
SEEK "mei"
? FOUND(), RECNO(), name
* Deleted records are indexed too; SET DELETED only hides them.
SET DELETED ON
INDEX ON nr TO knr FOR nr > 20
?
DO WHILE .NOT. EOF()
   ?? LTRIM(STR(nr)) + " "
   SKIP
ENDDO
SET DELETED OFF
SEEK 40
? FOUND(), name
SEEK 10
? FOUND(), EOF()
* The first record of each place only.
INDEX ON UPPER(ort) TO ko UNIQUE
?
DO WHILE .NOT. EOF()
   ?? TRIM(ort) + STR(RECNO(), 2) + " "
   SKIP
ENDDO
* Changes while the indexes are closed, then REINDEX.
SET INDEX TO
GOTO 2
name = "Zander"
GOTO 3
nr = 5
SET INDEX TO kn, knr
REINDEX
? INDEXORD(), RECNO(), name
?
DO WHILE .NOT. EOF()
   ?? TRIM(name) + " "
   SKIP
ENDDO
SET ORDER TO 2
GO TOP
?
DO WHILE .NOT. EOF()
   ?? LTRIM(STR(nr)) + " "
   SKIP
ENDDO
* A key the fields' record layout gives: logical values as Y and N.
INDEX ON aktiv TO kakt
?
DO WHILE .NOT. EOF()
   ?? IIF(aktiv, "J", "N") + STR(RECNO(), 1) + " "
   SKIP
ENDDO
CLOSE INDEX
* SORT: negative numbers by value, in both directions; equal values keep
* the order of their records.
USE zahlen
SORT TO auf ON wert
SORT TO ab ON wert DESCENDING
USE auf
?
DO WHILE .NOT. EOF()
   ?? wert
   SKIP
ENDDO
GO 5
? name
USE ab
?
DO WHILE .NOT. EOF()
   ?? wert
   SKIP
ENDDO
* A field each way; the deletion flag goes with the record.
USE kunden
SORT TO orte ON ort, name /D
USE orte
? RECCOUNT()
?
DO WHILE .NOT. EOF()
   ?? TRIM(ort) + "-" + TRIM(name) + IIF(DELETED(), "*", "") + " "
   SKIP
ENDDO
CLOSE ALL
