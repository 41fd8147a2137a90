* LAGER.PRG - Lagerliste mit Rahmen, geschrieben in Codepage 437
SET TALK OFF
SET TERMINAL ON
SET DATE GERMAN
CLEAR
DECLARE aNr[5], aName[5], aStk[5], aMin[5], aPreis[5]
STORE 0 TO nWert, nUnter, nArt
DO Artikel WITH 1001, "Schraubendreher ซ Zoll", 120, 50, 3.20
DO Artikel WITH 1002, "Spiralbohrer 8 mm", 35, 40, 2.85
DO Artikel WITH 1003, "Rohrzange Gr”แe 2", 12, 10, 18.90
DO Artikel WITH 1004, "Dbel 6 mm, 100 Stck", 900, 500, 0.04
DO Artikel WITH 1005, "Schleifpapier K120", 8, 25, 0.65
@ 0, 0 SAY "ษ" + REPLICATE("อ", 51) + "ป"
@ 1, 0 SAY "บ LAGERBESTAND" + SPACE(23) + "Stand " + DTOC(CTOD("15.03.88")) + " บ"
@ 2, 0 SAY "ฬออออออั" + REPLICATE("อ", 24) + "ัอออออออัออออออออออออน"
@ 3, 0 SAY "บ Nr.  ณ Artikel" + SPACE(16) + "ณ Stck ณ Wert DM    บ"
@ 4, 0 SAY "วฤฤฤฤฤฤล" + REPLICATE("ฤ", 24) + "ลฤฤฤฤฤฤฤลฤฤฤฤฤฤฤฤฤฤฤฤถ"
FOR i = 1 TO nArt
   nZeile = aStk[i] * aPreis[i]
   nWert = nWert + nZeile
   cMarke = " "
   IF aStk[i] < aMin[i]
      cMarke = "þ"
      nUnter = nUnter + 1
   ENDIF
   @ 4 + i, 0 SAY "บ " + STR(aNr[i], 4) + " ณ " + aName[i] + " ณ" + ;
      STR(aStk[i], 6) + " ณ" + STR(nZeile, 9, 2) + " " + cMarke + " บ"
NEXT
@ 5 + nArt, 0 SAY "วฤฤฤฤฤฤม" + REPLICATE("ฤ", 24) + "มฤฤฤฤฤฤฤลฤฤฤฤฤฤฤฤฤฤฤฤถ"
@ 6 + nArt, 0 SAY "บ Gesamtwert" + SPACE(28) + "ณ" + STR(nWert, 9, 2) + "   บ"
@ 7 + nArt, 0 SAY "ศ" + REPLICATE("อ", 39) + "ฯออออออออออออผ"
@ 9 + nArt, 1 SAY "þ unter Mindestbestand: " + LTRIM(STR(nUnter))
* Bestand im Verhltnis zum Mindestbestand, ein Block je 50 %
FOR i = 1 TO nArt
   nBalken = MIN(INT(aStk[i] * 2 / aMin[i]), 10)
   @ 10 + nArt + i, 1 SAY STR(aNr[i], 4) + " " + REPLICATE("Û", nBalken) + ;
      REPLICATE("ฐ", 10 - nBalken)
NEXT
RETURN

PROCEDURE Artikel
PARAMETERS nNr, cName, nStk, nMin, nPreis
nArt = nArt + 1
aNr[nArt] = nNr
aName[nArt] = LEFT(cName + SPACE(22), 22)
aStk[nArt] = nStk
aMin[nArt] = nMin
aPreis[nArt] = nPreis
RETURN
