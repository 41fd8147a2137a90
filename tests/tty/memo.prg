* The memo editor in the terminal: typing, a click that moves the caret, the
* menu bar by F10, and what MEMOEDIT() returns.
CLEAR
t = MEMOEDIT("Erste Zeile" + CHR(13) + CHR(10) + "Zweite Zeile", 2, 10, 12, 50)
@ 20, 2 SAY "Ergebnis: " + STRTRAN(t, CHR(13) + CHR(10), "|")
WAIT "Ende"
