* Mouse clicks end the event wait (kind 10, a double click 15) and leave
* their cell and pixel for MROW and MCOL; MOUSE is true while the button is
* down. In a text window the cell counts in the window's own grid; a click in
* another of the runtime's windows is kind 3 while event-mask bit 0x04 or
* 0x80 is set.
CLEAR
WAIT "" TO k
? "[" + k + "]", EVENT(), MROW(), MCOL(), MOUSE()
? MROW(1), MCOL(.T.)
? CHKEVENT(), MOUSE()
WAIT "" TO k
? EVENT(), MROW(), MCOL()
WAIT "" TO k
? EVENT(), CHKEVENT()
DEFINE WINDOW w FROM 12, 10 TO 18, 40
WAIT "" TO k
x = EVENT()
y = MROW()
z = MCOL()
WAIT "" TO k
a = EVENT()
SET EVENTMASK TO 26
WAIT "" TO k
b = EVENT()
SET EVENTMASK TO 154
WAIT "" TO k
c = EVENT()
WAIT "" TO k
SELECT WINDOW CONSOLE
? "Fenster:", x, y, z
? "anderes:", a, b, MROW(), MCOL()
? "ohne Fokus:", c
? "Taste:", EVENT(), LASTKEY()
