* Demo of the Velmar runtime: a menu bar, a text window and key waits over
* screen output, procedures and functions, memory variables and arrays,
* texts, numbers and dates. Esc or Datei > Ende ends it (without a keyboard
* the first wait gets Esc, so it ends by itself).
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
@ 20, 0 SAY "F10 oder Alt+D öffnet das Menü, Esc beendet."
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
@ 20, 0 SAY SPACE(60)
@ 21, 0 SAY "Ende der Vorführung."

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
