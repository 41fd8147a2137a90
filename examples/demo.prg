* Demo of the Velmar runtime: a menu bar, a text window and key waits over
* screen output, procedures and functions, memory variables and arrays,
* texts, numbers and dates; then the customers: a table with an index (made
* when it is missing), an entry screen, the list of the records and the
* customer list printed as a report to a PDF file. Esc or Datei > Ende goes
* on to the customers, Esc there skips the entry. Without a keyboard every
* wait gets Esc, so it ends by itself.
SET EXACT OFF
SET DATE GERMAN
SET CENTURY ON
SET EVENTMASK TO 3
CLEAR
DEFINE PAD "@Datei" ITEMS "@Wurzeltabelle;@Tage bis Silvester;;@Ende\tEsc"
DEFINE PAD "\a@Hilfe" ITEMS "@Tasten"
DEFINE MENU "Demo" PADS "@Datei", "\a@Hilfe"
SET MENU TO "Demo"
@ 0, 28 SAY "Velmar - Vorführprogramm"
@ 1, 28 SAY "========================"

* A multiplication table drawn by a procedure with parameters.
@ 3, 0 SAY "Einmaleins:"
FOR zeile = 1 TO 4
   DO Tabellenzeile WITH zeile, 4
NEXT

* A user function in an expression, recursive.
@ 9, 0 SAY "Fakultät von 10:"
@ 9, 20 SAY LTRIM(STR(Fakultaet(10), 10))

* An array, filled and summed.
DECLARE quadrat[10]
FOR n = 1 TO 10
   quadrat[n] = n * n
NEXT
summe = 0
FOR n = 1 TO 10
   summe = summe + quadrat[n]
NEXT
@ 10, 0 SAY "Quadratsumme 1-10:"
@ 10, 20 SAY LTRIM(STR(summe))

* Dates in the German form.
start = CTOD("24.12.2026")
@ 12, 0 SAY "Heiligabend:"
@ 12, 20 SAY CDOW(start) + ", " + DTOC(start)
@ 13, 0 SAY "Eine Woche später:"
@ 13, 20 SAY DTOC(start + 7) + " (" + CMONTH(start + 7) + ")"

* Texts and numbers.
name = "Müller"
@ 15, 0 SAY "Name in Großbuchstaben: " + UPPER(name)
@ 16, 0 SAY "Betrag in Worten:       " + TOMONEY(231.5, "UND ", " EURO")
@ 17, 0 SAY "Wurzel aus 2:           " + LTRIM(STR(SQRT(2), 12, 8))
@ 18, 0 SAY "Rechtsbündig:           " + RTJUST("Ende", 10)

* The main loop: a key wait that a menu command also ends.
@ 20, 0 SAY "F10 oder Alt+D öffnet das Menü, Esc führt weiter zu den Kunden."
DO WHILE .T.
   WAIT "" TO taste
   IF taste = CHR(27)
      EXIT
   ENDIF
   IF taste <> " "
      LOOP
   ENDIF
   DO CASE
   CASE HMENU() = 1 .AND. VMENU() = 1
      DO Wurzeln
   CASE HMENU() = 1 .AND. VMENU() = 2
      DO Silvester
   CASE HMENU() = 1 .AND. VMENU() = 4
      EXIT
   CASE HMENU() = 2
      DO Tasten
   ENDCASE
ENDDO
SET MENU TO
DO Kunden
@ 21, 0 SAY "Ende der Vorführung."

* The customers: the table (made when it is missing) with its index by town
* and name, new customers entered on a screen, the list of all of them, and
* the report KUNDEN.FRM printed on the page printer, which config.dat sends
* to KUNDEN.PDF.
PROCEDURE Kunden
PRIVATE noch
IF .NOT. FILE("kunden.dbf")
   DO NeueKunden
ENDIF
IF .NOT. FILE("kort.ndx")
   USE kunden
   INDEX ON ort + name TO kort
ENDIF
USE kunden INDEX kort
noch = .T.
DO WHILE noch
   noch = Erfassen()
ENDDO
DO Liste
IF FILE("kunden.pdf")
   ERASE kunden.pdf
ENDIF
SET PRINTER TO GRAP
REPORT FORM kunden TO PRINT
SET PRINTER TO
IF FILE("kunden.pdf")
   @ 20, 0 SAY "Die Kundenliste steht als Bericht in KUNDEN.PDF (" + ;
      LTRIM(STR(RECCOUNT())) + " Kunden)."
ELSE
   @ 20, 0 SAY "Die Kundenliste ging an den Drucker."
ENDIF
USE
RETURN

* The empty customer table: its fields described in a copy of the runtime's
* structure table (s$ext.dat, installed beside the program), then CREATE
* FROM; a few customers to begin with.
PROCEDURE NeueKunden
COPY FILE s$ext.dat TO kstrukt.dbf
USE kstrukt
DO Feld WITH "NR", "N", 5, 0
DO Feld WITH "NAME", "C", 25, 0
DO Feld WITH "PLZ", "C", 5, 0
DO Feld WITH "ORT", "C", 20, 0
DO Feld WITH "UMSATZ", "N", 10, 2
USE
CREATE kunden FROM kstrukt
ERASE kstrukt.dbf
USE kunden
DO Kunde WITH "MÜLLER", "53111", "BONN", 1250.5
DO Kunde WITH "SCHULZ", "89073", "ULM", 310
DO Kunde WITH "BERGER", "53113", "BONN", 4200
DO Kunde WITH "KRAUSE", "24103", "KIEL", 87.25
DO Kunde WITH "WEBER", "89075", "ULM", 1999.99
USE
RETURN

PROCEDURE Feld
PARAMETERS fname, ftype, flen, fdec
APPEND BLANK
REPLACE field_name WITH fname, field_type WITH ftype, field_len WITH flen, ;
   field_dec WITH fdec
RETURN

PROCEDURE Kunde
PARAMETERS kname, kplz, kort, kumsatz
APPEND BLANK
REPLACE nr WITH RECCOUNT(), name WITH kname, plz WITH kplz, ort WITH kort, ;
   umsatz WITH kumsatz
RETURN

* One new customer on an entry screen: PICTURE templates, VALID checks with
* their messages, a RANGE; Esc leaves without saving. Whether to go on.
FUNCTION Erfassen
PRIVATE mname, mplz, mort, mumsatz, antwort
CLEAR
@ 0, 26 SAY "Velmar - Kundenerfassung"
@ 1, 26 SAY "========================"
mname = SPACE(25)
mplz = SPACE(5)
mort = SPACE(20)
mumsatz = 0
@ 3, 0 SAY "Kunde Nr.    " + LTRIM(STR(RECCOUNT() + 1))
@ 5, 0 SAY "Name         " GET mname PICTURE "@!" ;
   VALID .NOT. EMPTY(mname) ERROR "Bitte einen Namen eingeben."
@ 6, 0 SAY "Postleitzahl " GET mplz PICTURE "99999" ;
   VALID LEN(TRIM(mplz)) = 5 ERROR "Die Postleitzahl hat fünf Ziffern."
@ 7, 0 SAY "Ort          " GET mort PICTURE "@!" ;
   VALID .NOT. EMPTY(mort) ERROR "Bitte einen Ort eingeben."
@ 8, 0 SAY "Umsatz       " GET mumsatz PICTURE "999,999.99" RANGE 0, 999999
@ 10, 0 SAY "Enter: nächstes Feld, Bild ab: speichern, Esc: keinen Kunden erfassen."
READ
IF READKEY() = 12
   RETURN .F.
ENDIF
APPEND BLANK
REPLACE nr WITH RECCOUNT(), name WITH mname, plz WITH mplz, ort WITH mort, ;
   umsatz WITH mumsatz
@ 12, 0 SAY "Gespeichert: " + TRIM(name) + ", " + plz + " " + TRIM(ort)
@ 14, 0 SAY "Noch ein Kunde? (J/N) "
WAIT "" TO antwort
RETURN UPPER(antwort) = "J"

* All customers in the order of the index, without BROWSE: one line each.
PROCEDURE Liste
CLEAR
@ 0, 26 SAY "Velmar - Kundenliste"
@ 1, 26 SAY "===================="
@ 3, 0 SAY "  Nr.  Name                       PLZ    Ort                       Umsatz"
GO TOP
zeile = 4
DO WHILE .NOT. EOF() .AND. zeile < 20
   @ zeile, 0 SAY STR(nr, 5) + "  " + name + "  " + plz + "  " + ort + ;
      TRANSFORM(umsatz, "999,999.99")
   zeile = zeile + 1
   SKIP
ENDDO
RETURN

* A text window with a shadow over the screen, closed by a key.
PROCEDURE Wurzeln
PRIVATE i
DEFINE WINDOW Wurzeln FROM 4, 40 TO 15, 70 SHADOW
FOR i = 1 TO 8
   ? "  Wurzel aus " + STR(i, 2) + " = " + STR(SQRT(i), 10, 6)
NEXT
?
WAIT "  Weiter mit einer Taste..."
RELEASE WINDOW Wurzeln
RETURN

PROCEDURE Silvester
DEFINE WINDOW Silvester FROM 6, 30 TO 11, 75 SHADOW
? "  Bis Silvester sind es noch " + LTRIM(STR(CTOD("31.12.2026") - DATE())) + " Tage."
?
WAIT "  Weiter mit einer Taste..."
RELEASE WINDOW Silvester
RETURN

PROCEDURE Tasten
DEFINE WINDOW Tasten FROM 5, 20 TO 12, 70 SHADOW
? "  F10, Alt+Buchstabe: Menü"
? "  Pfeile, Enter: wählen; Esc: zurück"
? "  Die Maus geht auch."
?
WAIT "  Weiter mit einer Taste..."
RELEASE WINDOW Tasten
RETURN

PROCEDURE Tabellenzeile
PARAMETERS z, spalten
PRIVATE s
FOR s = 1 TO spalten
   @ 3 + z, (s - 1) * 10 SAY STR(z * s, 8)
NEXT
RETURN

FUNCTION Fakultaet
PARAMETERS k
IF k <= 1
   RETURN 1
ENDIF
RETURN k * Fakultaet(k - 1)
