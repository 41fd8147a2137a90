* RECHNEN - kleine Rechenfunktionen fuer Rechnungen

* Netto mit Steuer; Satz und Rabatt koennen fehlen
FUNCTION MwSt
PARAMETERS nBetrag, nSatz, nRabatt
IF TYPE("nSatz") = "L"
   nSatz = 14
ENDIF
IF TYPE("nRabatt") # "N"
   nRabatt = 0
ENDIF
RETURN ROUND(nBetrag * (100 - nRabatt) / 100 * nSatz / 100, 2)

* Auf 5 Pfennig oder auf nSchritt runden
FUNCTION Runden
PARAMETERS nBetrag, nSchritt
IF TYPE("nSchritt") != "N"
   nSchritt = 0.05
ENDIF
RETURN ROUND(nBetrag / nSchritt, 0) * nSchritt

* Betrag nach Skonto; ohne Angaben 2 % in 10 Tagen
FUNCTION Skonto
PARAMETERS nBetrag, nProzent, nTage
IF TYPE("nProzent") = "L"
   nProzent = 2
ENDIF
RETURN Runden(nBetrag * (100 - nProzent) / 100)

PROCEDURE Posten
PARAMETERS cText, nMenge, nPreis
nPos = nPos + 1
nNetto = nNetto + nMenge * nPreis
? STR(nMenge, 3), LEFT(cText + SPACE(24), 24), STR(nMenge * nPreis, 10, 2)
RETURN

PROCEDURE Zeile
PARAMETERS cText, nWert
? LEFT(cText + SPACE(29), 29), STR(nWert, 14, 2)
RETURN
