* A framed text window, INKEY of a cursor key, a mouse click that ends a key
* wait, and the click's cell.
CLEAR
@ 1, 2 SAY "Klick mich"
DEFINE WINDOW info FROM 4, 40 TO 10, 70 TYPE 2 SHADOW
@ 1, 1 SAY "Fenster bereit"
SELECT WINDOW CONSOLE
k = INKEY(0)
@ 12, 2 SAY "INKEY " + LTRIM(STR(k))
WAIT "" TO w
@ 13, 2 SAY "Ereignis " + LTRIM(STR(EVENT())) + " bei " + LTRIM(STR(MROW())) + "," + ;
        LTRIM(STR(MCOL()))
k = INKEY(0)
@ 14, 2 SAY "Ende " + LTRIM(STR(k))
