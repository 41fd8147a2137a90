* Demo of the Velmar runtime: screen output, arithmetic, dates, texts and
* control structures, as far as the runtime provides them today.
SET EXACT OFF
CLEAR
@ 0, 28 SAY "Velmar - Vorführprogramm"
@ 1, 28 SAY "========================"

* A multiplication table with FOR loops; a number takes 17 columns.
@ 3, 0 SAY "Einmaleins:"
FOR zeile = 1 TO 4
   FOR spalte = 1 TO 4
      @ 3 + zeile, (spalte - 1) * 17 SAY zeile * spalte
   NEXT
NEXT

* Sums with DO WHILE.
summe = 0
n = 0
DO WHILE .T.
   n = n + 1
   IF n > 100
      EXIT
   ENDIF
   summe = summe + n
ENDDO
@ 9, 0 SAY "Summe 1 bis 100:"
@ 9, 20 SAY summe

* Dates and their arithmetic.
start = {12/24/2026}
@ 10, 0 SAY "Heiligabend:"
@ 10, 20 SAY start
@ 11, 0 SAY "Eine Woche später:"
@ 11, 20 SAY start + 7
@ 12, 0 SAY "Tage bis Silvester:"
@ 12, 20 SAY {12/31/2026} - start

* Texts and comparisons.
name = "Meier"
gruss = "Guten Tag, " + name + "!"
@ 14, 0 SAY gruss
IF "Meierhofer" = name
   @ 15, 0 SAY "Meierhofer beginnt mit Meier."
ENDIF

* DO CASE by size.
zeile = 17
FOR wert = 5 TO 25 STEP 10
   DO CASE
   CASE wert < 10
      art = "klein"
   CASE wert < 20
      art = "mittel"
   OTHERWISE
      art = "groß"
   ENDCASE
   @ zeile, 0 SAY art
   zeile = zeile + 1
NEXT

@ 21, 0 SAY "Ende der Vorführung."
