* Work areas: SELECT by number, letter and alias, aliases in expressions,
* relations by record number and by seeking.
USE kunden INDEX knr ALIAS kd
SELECT 2
USE auftrag
? SELECTED(), RECCOUNT(), kd->name, A->nr
SET RELATION TO STR(knr, 4) INTO kd
DO WHILE .NOT. EOF()
   ? art, knr, kd->name, FOUND(), kd->nr
   SKIP
ENDDO
? EOF(), EOF(1), kd->nr
SELECT kd
? SELECTED(), name, INDEXORD(), NDX(1)
SET RELATION TO RECNO() INTO B
GO 5
? name, "[" + auftrag->art + "]"
GO 2
? name, auftrag->art
SELECT A
SET RELATION TO
SELECT B
GO TOP
SELECT 1
? name
SELECT 3
? SELECTED(), USED(), EOF()
SELECT M
? SELECTED(), "after Ignore"
x = SELECTED(14)
? x, SELECTED()
SELECT kd
? SELECTED()
USE auftrag
