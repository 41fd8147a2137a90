* The message line: on the last visible row by default, centred and cut to
* the width less one; on a chosen row, where the previous message is taken
* away; SET MESSAGE TO alone restores what it covered.
CLEAR
@ 24, 0 SAY "unterste Zeile mit Text"
SET MESSAGE TO "Bitte warten"
WAIT ""
SET MESSAGE TO 5
SET MESSAGE TO REPLICATE("m", 100)
WAIT ""
SET MESSAGE TO
@ 6, 0 SAY "Ende"
