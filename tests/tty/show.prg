* Colours, a box, error boxes answered by keys or the mouse, a key wait and the
* end of the run.
CLEAR
SET COLOR TO W+/B
@ 2, 5 SAY "Hallo Terminal"
SET COLOR TO GR+/R
@ 4, 5 SAY "Gelb auf Rot"
SET COLOR TO W/N
* Below where the message boxes open: the tests find columns by bytes.
@ 18, 2 TO 20, 30 DOUBLE
@ 5, 5 SAY "M" + CHR(252) + "ller " + CHR(128)
n = 0
x = 1 / n
@ 6, 5 SAY "nach Ignorieren"
x = 1 / n
@ 7, 5 SAY "zweimal ignoriert"
WAIT "Taste: " TO k
@ 12, 5 SAY "Taste " + k + "."
