* Demo of the Velmar runtime: screen output, procedures and functions,
* memory variables and arrays, texts, numbers and dates.
SET EXACT OFF
SET DATE GERMAN
SET CENTURY ON
CLEAR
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

@ 21, 0 SAY "Ende der Vorführung."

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
