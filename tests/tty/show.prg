* Colours, an error box answered by keys, and the end of the run.
CLEAR
SET COLOR TO W+/B
@ 2, 5 SAY "Hallo Terminal"
SET COLOR TO GR+/R
@ 4, 5 SAY "Gelb auf Rot"
SET COLOR TO W/N
@ 5, 5 SAY "M" + CHR(252) + "ller " + CHR(128)
n = 0
x = 1 / n
@ 6, 5 SAY "nach Ignorieren"
x = 1 / n
@ 7, 5 SAY "zweimal ignoriert"
