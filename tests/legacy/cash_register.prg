* KASSE - Kassenzettel aus einer Liste von Artikelcodes; die ENDIFs am
* Ende der Prozeduren fehlen, wie es der alte Interpreter hinnahm
SET TALK OFF
SET EXACT OFF
CLEAR
cCodes = "A10,B20,A1,X99,a1,STORNO,B20,C 5,"
STORE 0 TO nSumme, nLetzter, nArtikel
nPos = 1
DO WHILE nPos < LEN(cCodes)
   nKomma = AT(",", SUBSTR(cCodes, nPos))
   Buchen(SUBSTR(cCodes, nPos, nKomma - 1))
   nPos = nPos + nKomma
ENDDO
? REPLICATE("-", 36)
? "Summe", STR(nArtikel, 3), "Artikel", STR(nSumme, 18, 2)
IF nSumme # 0 .AND. !(nArtikel = 0)
   ? "Vielen Dank fuer Ihren Einkauf"

PROCEDURE Buchen
PARAMETERS cCode
PRIVATE nPreis
IF cCode == "STORNO"
   ? "  Storno", STR(-nLetzter, 27, 2)
   nSumme = nSumme - nLetzter
   nArtikel = nArtikel - 1
   RETURN
ENDIF
nPreis = Preis(UPPER(cCode))
IF nPreis != 0
   ? "  " + LEFT(cCode + SPACE(6), 6), STR(nPreis, 27, 2)
   nSumme = nSumme + nPreis
   nArtikel = nArtikel + 1
   nLetzter = nPreis
ELSE
   ? "  " + cCode, "unbekannt"

* Mit SET EXACT OFF ist "A10" = "A1" wahr; == vergleicht genau
FUNCTION Preis
PARAMETERS c
IF c == "A1"
   RETURN 0.99
ENDIF
IF c = "A1"
   RETURN 9.90
ENDIF
IF c == "B20" .OR. c == "B2"
   RETURN 2.49
ENDIF
IF LEFT(c, 1) == "C" .AND. SUBSTR(c, 2, 1) # " "
   RETURN 1.00
ENDIF
RETURN 0
