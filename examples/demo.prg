* Demo of the Velmar runtime: screen output, arithmetic, dates, texts and
* control structures, as far as the runtime provides them today.
SET EXACT OFF
CLEAR
@ 0, 24 SAY "Velmar - Vorführprogramm"
@ 1, 24 SAY "========================"

* A multiplication table with FOR loops.
@ 3, 2 SAY "Einmaleins"
FOR zeile = 1 TO 5
   FOR spalte = 1 TO 5
      @ 3 + zeile, spalte * 5 SAY zeile * spalte
   NEXT
NEXT

* Sums with DO WHILE.
summe = 0
n = 0
DO WHILE n < 100
   n = n + 1
   summe = summe + n
ENDDO
@ 3, 40 SAY "Summe 1 bis 100:"
@ 3, 57 SAY summe

* Dates: day numbers and their arithmetic.
start = {12/24/2026}
@ 5, 40 SAY "Heiligabend:"
@ 5, 57 SAY start
@ 6, 40 SAY "Eine Woche später:"
@ 6, 57 SAY start + 7

* Texts and comparisons.
name = "Meier"
gruss = "Guten Tag, " + name + "!"
@ 8, 40 SAY gruss
IF "Meierhofer" = name
   @ 9, 40 SAY "Meierhofer beginnt mit Meier."
ENDIF

* DO CASE by size.
FOR wert = 5 TO 25 STEP 10
   DO CASE
   CASE wert < 10
      art = "klein"
   CASE wert < 20
      art = "mittel"
   OTHERWISE
      art = "groß"
   ENDCASE
   @ 10 + wert / 5, 40 SAY art
NEXT

@ 17, 2 SAY "Ende der Vorführung."
