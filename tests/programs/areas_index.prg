* Indexes: USE ... INDEX, SET ORDER, SEEK, FIND, SOFTSEEK, and keys kept
* current when a key field is stored into.
USE kunden INDEX kname, knr
? INDEXORD(), NDX(1), NDX(2), INDEXKEY(0), INDEXKEY(2)
?
DO WHILE .NOT. EOF()
   ?? TRIM(name) + " "
   SKIP
ENDDO
SEEK "MEI"
? FOUND(), RECNO(), name
SEEK "mEiS"
? FOUND(), RECNO(), name
SEEK "Zorn"
? FOUND(), EOF(), RECNO()
SET SOFTSEEK ON
SEEK "Mo"
? FOUND(), RECNO(), name
SEEK "Zorn"
? FOUND(), RECNO(), name
SET SOFTSEEK OFF
FIND Abel
? FOUND(), RECNO()
k = "SCH"
FIND &k
? FOUND(), name
SET ORDER TO 2
? INDEXORD(), RECNO(), name
SKIP
? RECNO(), name
SEEK 40
? FOUND(), name
GO BOTTOM
? RECNO(), nr
* A new number: the number order takes the record elsewhere.
GOTO 2
nr = 55
GO TOP
?
DO WHILE .NOT. EOF()
   ?? LTRIM(STR(nr)) + " "
   SKIP
ENDDO
SET ORDER TO 1
SET DELETED ON
GO TOP
?
DO WHILE .NOT. EOF()
   ?? TRIM(name) + " "
   SKIP
ENDDO
SEEK "KRAUSE"
? FOUND(), EOF()
SET DELETED OFF
SET INDEX TO knr
? INDEXORD(), NDX(1), NDX(2) = ""
SEEK 55
? FOUND(), name
SET INDEX TO
SEEK 55
? FOUND(), RECNO()
CLOSE DATABASES
USE kunden INDEX knr
SEEK 55
? FOUND(), name
CLOSE INDEX
? INDEXORD()
CLOSE ALL
