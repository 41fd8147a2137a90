* INKEY renumbers the cursor block and waits by the clock; LASTKEY keeps the
* key of the last event wait; NEXTKEY looks without taking, CHKKEY takes.
CLEAR
? "leer:", INKEY()
WAIT "Taste: " TO k
? "last:", LASTKEY()
? "home:", INKEY(5), "last:", LASTKEY()
? "next:", NEXTKEY(), NEXTKEY(), CHKKEY(), NEXTKEY()
? "wait0:", INKEY(0)
? "timeout:", INKEY(2)
? "after:", INKEY(1)
? "keys:", KEYSTROKES(10), KEYSTROKES()
? "ctrl:", INKEY(0), INKEY(0), INKEY(0), INKEY(0)
? "none:", INKEY(-1), INKEY(601)
@ 12, 7 SAY "xyz"
r = ROW()
c = COL()
? "cursor:", r, c
