* The config.dat beside the program: SET DECIMALS starts at 4, and FILES 10
* leaves room for ten tables; the eleventh and twelfth find no file slot (38).
CLEAR
? ROUND(2/3)
SET FIXED ON
? 1/3
SET FIXED OFF
i = 1
DO WHILE i <= 12
   f = "Z" + LTRIM(STR(i))
   COPY FILE zahlen.dbf TO &f..dbf
   i = i + 1
ENDDO
ON ERROR DO voll
offen = 0
i = 1
DO WHILE i <= 12
   f = "Z" + LTRIM(STR(i))
   s = LTRIM(STR(i))
   SELECT &s
   USE &f
   IF USED()
      offen = offen + 1
   ENDIF
   i = i + 1
ENDDO
? "offen:", offen

PROCEDURE voll
? "Fehler", ERROR(), "bei", f
