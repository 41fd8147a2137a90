* DO &v runs the procedure that the text names, in any case; a name that is
* neither a procedure nor an overlay file is error 133.
FOR i = 1 TO 2
   wahl = "TEIL" + LTRIM(STR(i))
   DO &wahl WITH i * 10
NEXT
p = "teil1"
DO &p WITH 7
q = "fehlt"
DO &q
? "ende"

PROCEDURE teil1
PARAMETERS n
? "Teil 1:", n

PROCEDURE teil2
PARAMETERS n
? "Teil 2:", n
