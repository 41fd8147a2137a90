* Font slots and the console font: an OEM slot shows the console in code page
* 437, an ANSI slot in 1252; SET TERMINAL ON resets slot 0 to the OEM font.
* HELP shows its keyword and file in a message box; SET TITLE TO is accepted.
CLEAR
SET TITLE TO "Kunden"
@ 1, 0 SAY "Zeichen: " + CHR(196) + CHR(205)
SET FONT 3 TO "Terminal", 9, "O"
SET FONT TO 3
WAIT
SET FONT TO 1
WAIT
SET FONT 0 TO "Courier", 10, "FO"
WAIT
SET TERMINAL ON
WAIT
SET TERMINAL OFF
SET FONT TO 16
HELP Suchen FILE kunden.hlp
HELP
