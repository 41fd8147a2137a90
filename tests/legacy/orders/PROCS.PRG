* PROCS - Prozeduren der Auftragserfassung

PROCEDURE Maske
@ 1, 2 SAY "AUFTRAGSERFASSUNG"
@ 2, 2 SAY "================="
@ 3, 2 SAY "1 - Schrauben erfassen"
@ 4, 2 SAY "2 - Winkel erfassen"
@ 5, 2 SAY "3 - Duebel erfassen"
@ 6, 2 SAY "Q - Ende"
RETURN

FUNCTION Taste
nTaste = nTaste + 1
IF nTaste > LEN(cTasten)
   RETURN "Q"
ENDIF
RETURN SUBSTR(cTasten, nTaste, 1)

PROCEDURE Erfassen
PARAMETERS nArt, nMenge
PRIVATE nBetrag
IF TYPE("nMenge") = "L"
   nMenge = 1
ENDIF
nBetrag = nMenge * aPreis[nArt]
aMenge[nArt] = aMenge[nArt] + nMenge
nAuftraege = nAuftraege + 1
nSumme = nSumme + nBetrag
DO Meldung WITH STR(nMenge, 4) + " x " + aArtikel[nArt] + STR(nBetrag, 9, 2)
RETURN

PROCEDURE Meldung
PARAMETERS cText
@ nZeile, 4 SAY cText
nZeile = nZeile + 1
RETURN

PROCEDURE Liste
PRIVATE i
nZeile = nZeile + 1
DO Meldung WITH "Bestand der Bestellung:"
FOR i = 1 TO 4
   IF aMenge[i] > 0
      DO Meldung WITH "  " + aArtikel[i] + STR(aMenge[i], 5)
   ENDIF
NEXT
RETURN
