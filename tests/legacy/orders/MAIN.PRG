* AUFTRAG - Auftragserfassung, Hauptmenue
* Die Tasten des Vorfuehrlaufs stehen in cTasten; Taste() liefert die naechste.
SET TALK OFF
SET SAFETY OFF
SET SCOREBOARD OFF
SET COLOR TO W/B, N/W
SET PROCEDURE TO PROCS
PUBLIC nAuftraege, nSumme, nZeile, cTasten, nTaste
STORE 0 TO nAuftraege, nSumme, nTaste
nZeile = 9
cTasten = "1 2 3 x 2 1 3 Q"
DECLARE aArtikel[4], aPreis[4], aMenge[4]
aArtikel[1] = "Schrauben M6"
aArtikel[2] = "Muttern M6  "
aArtikel[3] = "Winkel 40mm "
aArtikel[4] = "Duebel 8mm  "
STORE 0 TO aMenge[1], aMenge[2], aMenge[3], aMenge[4]
aPreis[1] = 4.95
aPreis[2] = 2.50
aPreis[3] = 1.20
aPreis[4] = 3.75
CLEAR
DO Maske
DO WHILE .T.
   wahl = Taste()
   DO CASE
      CASE wahl = " "
         LOOP
      CASE wahl = "1"
         DO Erfassen WITH 1, 10
      CASE wahl = "2"
         * ohne Menge: ein Stueck
         DO Erfassen WITH 3
      CASE wahl = "3"
         DO Erfassen WITH 4, 2
      CASE UPPER(wahl) = "Q"
         EXIT
      OTHERWISE
         DO Meldung WITH "Ungueltige Wahl: " + wahl
   ENDCASE
ENDDO
DO Liste
CLOSE PROCEDURE
SET COLOR TO
@ 22, 2 SAY "Auftraege: " + LTRIM(STR(nAuftraege)) + ", Summe: " + LTRIM(STR(nSumme, 10, 2))
RETURN
