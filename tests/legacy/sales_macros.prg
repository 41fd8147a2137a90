* UMSATZ - Halbjahresumsaetze zweier Filialen; die Monatswerte stehen in
* Variablen, deren Namen mit Makros gebildet werden (N_U1 .. S_U6)
SET TALK OFF
CLEAR
cNord = "120001350009800110001420013100"
cSued = "080000910008700095001000009900"
STORE 0 TO N_Summe, S_Summe
i = 1
DO WHILE i <= 6
   m = LTRIM(STR(i))
   N_U&m = VAL(SUBSTR(cNord, i * 5 - 4, 5))
   S_U&m = VAL(SUBSTR(cSued, i * 5 - 4, 5))
   i = i + 1
ENDDO
cMonate = "Jan Feb Mrz Apr Mai Jun "
@ 1, 2 SAY "Umsatz je Monat   " + cMonate
DO Filiale WITH "N_", "Nord", 3
DO Filiale WITH "S_", "Sued", 4
* Quartale: Q1 aus den Monaten 1 bis 3, Q2 aus 4 bis 6
FOR q = 1 TO 2
   c = LTRIM(STR(q))
   a = LTRIM(STR(q * 3 - 2))
   b = LTRIM(STR(q * 3 - 1))
   e = LTRIM(STR(q * 3))
   Q&c = N_U&a + N_U&b + N_U&e + S_U&a + S_U&b + S_U&e
NEXT
nBest = IIF(N_Summe > S_Summe, 1, 2)
cBest = IIF(nBest = 1, "Nord", "Sued")
@ 6, 2 SAY "1. Quartal zusammen: " + STR(Q1, 7)
@ 7, 2 SAY "2. Quartal zusammen: " + STR(Q2, 7)
@ 8, 2 SAY "Beste Filiale: &cBest, Summe " + LTRIM(STR(MAX(N_Summe, S_Summe)))
@ 9, 2 SAY "Unbekannt bleibt: &cFehlt"
RETURN

* Eine Zeile je Filiale: cPre ist die Vorsilbe ihrer Variablen
PROCEDURE Filiale
PARAMETERS cPre, cName, nZeile
PRIVATE i, m, cZeile
cZeile = "Filiale &cName" + SPACE(6)
FOR i = 1 TO 6
   m = LTRIM(STR(i))
   cZeile = cZeile + STR(&cPre.U&m / 100, 3) + " "
   &cPre.Summe = &cPre.Summe + &cPre.U&m
NEXT
@ nZeile, 2 SAY cZeile + " =" + STR(&cPre.Summe, 7)
RETURN
