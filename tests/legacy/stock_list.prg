* LAGER.PRG - Lagerliste mit Rahmen, geschrieben in Codepage 437
SET TALK OFF
SET TERMINAL ON
SET DATE GERMAN
CLEAR
DECLARE aNr[5], aName[5], aStck[5], aMin[5], aPreis[5]
STORE 0 TO nWert, nUnter, nArt
DO Artikel WITH 1001, "Schraubendreher « Zoll", 120, 50, 3.20
DO Artikel WITH 1002, "Spiralbohrer 8 mm", 35, 40, 2.85
DO Artikel WITH 1003, "Rohrzange Gr”áe 2", 12, 10, 18.90
DO Artikel WITH 1004, "Dbel 6 mm, 100 Stck", 900, 500, 0.04
DO Artikel WITH 1005, "Schleifpapier K120", 8, 25, 0.65
@ 0, 0 SAY "É" + REPLICATE("Í", 52) + "»"
@ 1, 0 SAY "º LAGERBESTAND" + SPACE(24) + "Stand " + DTOC(CTOD("15.03.88")) + " º"
@ 2, 0 SAY "ÌÍÍÍÍÍÍÑ" + REPLICATE("Í", 24) + "ÑÍÍÍÍÍÍÍÑÍÍÍÍÍÍÍÍÍÍÍÍ¹"
@ 3, 0 SAY "º Nr.  ³ Artikel" + SPACE(16) + "³ Stck ³ Wert DM    º"
@ 4, 0 SAY "ÇÄÄÄÄÄÄÅ" + REPLICATE("Ä", 24) + "ÅÄÄÄÄÄÄÄÅÄÄÄÄÄÄÄÄÄÄÄÄ¶"
FOR i = 1 TO nArt
   nZeile = aStck[i] * aPreis[i]
   nWert = nWert + nZeile
   cMarke = " "
   IF aStck[i] < aMin[i]
      cMarke = "ş"
      nUnter = nUnter + 1
   ENDIF
   @ 4 + i, 0 SAY "º " + STR(aNr[i], 4) + " ³ " + aName[i] + " ³" + ;
      STR(aStck[i], 6) + " ³" + STR(nZeile, 9, 2) + " " + cMarke + " º"
NEXT
@ 5 + nArt, 0 SAY "ÇÄÄÄÄÄÄÁ" + REPLICATE("Ä", 24) + "ÁÄÄÄÄÄÄÄÅÄÄÄÄÄÄÄÄÄÄÄÄ¶"
@ 6 + nArt, 0 SAY "º Gesamtwert" + SPACE(28) + "³" + STR(nWert, 9, 2) + "   º"
@ 7 + nArt, 0 SAY "È" + REPLICATE("Í", 39) + "ÏÍÍÍÍÍÍÍÍÍÍÍÍ¼"
@ 9 + nArt, 1 SAY "ş unter Mindestbestand: " + LTRIM(STR(nUnter))
* Bestand im Verh„ltnis zum Mindestbestand, ein Block je 50 %
FOR i = 1 TO nArt
   nBalken = MIN(INT(aStck[i] * 2 / aMin[i]), 10)
   @ 10 + nArt + i, 1 SAY STR(aNr[i], 4) + " " + REPLICATE("Û", nBalken) + ;
      REPLICATE("°", 10 - nBalken)
NEXT
RETURN

PROCEDURE Artikel
PARAMETERS nNr, cName, nStck, nMin, nPreis
nArt = nArt + 1
aNr[nArt] = nNr
aName[nArt] = LEFT(cName + SPACE(22), 22)
aSTšCK[nArt] = NSTšCK
aMin[nArt] = nMin
aPreis[nArt] = nPreis
RETURN
