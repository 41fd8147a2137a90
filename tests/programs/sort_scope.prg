* SORT TO with a scope, FOR and WHILE: the target holds the records of the
* scope in sorted order; the area stays where the walk ended.
USE kunden
SORT TO s1 ON name FOR ort = "Kiel"
DO show WITH "FOR Kiel", "s1"
GO 2
SORT TO s2 ON name NEXT 3
n = RECNO()
DO show WITH "NEXT 3 from 2", "s2"
?? " at " + LTRIM(STR(n))
GO 3
SORT TO s3 ON nr DESCENDING REST WHILE nr > 25
n = RECNO()
DO show WITH "REST WHILE nr > 25 from 3, descending", "s3"
?? " at " + LTRIM(STR(n))
SORT TO s4 ON name RECORD 5
DO show WITH "RECORD 5", "s4"
SORT ON name FOR ort = "Bonn" TO s5 DESCENDING
DO show WITH "clauses in any order", "s5"
SORT TO s6 ON name FOR nr > 99
DO show WITH "none in scope", "s6"
SET DELETED ON
SORT TO s7 ON ort, name /D
DO show WITH "deleted hidden", "s7"
SET FILTER TO nr < 35
SORT TO s8 ON nr
DO show WITH "filter nr < 35", "s8"
CLOSE ALL

PROCEDURE show
PARAMETERS title, file
SELECT 2
USE &file
? title + ":"
DO WHILE .NOT. EOF()
   ?? " " + TRIM(name) + IIF(DELETED(), "*", "")
   SKIP
ENDDO
?? " (" + LTRIM(STR(RECCOUNT())) + ")"
USE
SELECT 1
