* Boxes and lines of @ ... TO: single, double and panel frames, lines where
* the box has no height or width, crossings, text over a frame, and
* @ ... CLEAR TO taking the objects inside the region with it.
CLEAR
@ 1, 2 TO 5, 20
@ 2, 4 SAY "Kasten"
@ 5, 10 SAY "Titel"
@ 1, 24 TO 5, 40 DOUBLE
@ 1, 44 TO 5, 60 PANEL
@ 7, 2 TO 7, 30
@ 6, 16 TO 9, 16
@ 11, 2 TO 14, 10
@ 11, 20 TO 14, 28
@ 10, 1 CLEAR TO 15, 12
@ 16, 0 TO 16, 79 DOUBLE
* A filled rectangle in yellow on blue with its thin outline, and one with
* no outline; the result is .T.
? RRECTANGLE(18, 40, 21, 60, 30, .T.), RRECTANGLE(18, 64, 19, 70, 4, .T., 5, 0)
