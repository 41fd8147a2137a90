* TRACKRECT moves or resizes a rectangle, TRACKLINE drags a line, by the
* arrow keys or the mouse; Enter, Esc or a blank end the tracking.
CLEAR
r = MAKERECTANGLE(5, 10, 8, 30)
? "move:", rc(TRACKRECT(r, 5, 10, 0))
? "resize:", rc(TRACKRECT(r, 5, 10, 1))
? "quarter:", rc(TRACKRECT(r, 8, 30, 0))
? "edge:", rc(TRACKRECT(MAKERECTANGLE(0, 0, 2, 5), 0, 0, 0))
? "least:", rc(TRACKRECT(MAKERECTANGLE(3, 3, 4, 4), 3, 3, 1))
? "drag:", rc(TRACKRECT(r, 5, 10, 0))
? "stretch:", rc(TRACKRECT(r, 5, 10, 1))
l = MAKERECTANGLE(3, 5, 3, 20)
? "line:", rc(TRACKLINE(l, 3, 20, .F.))
? "new:", rc(TRACKLINE(l, 10, 10, .T.))
? "turned:", rc(TRACKLINE(l, 3, 20, .F.))
? "first:", rc(TRACKLINE(l, 3, 5, .F.))
? "mouse:", rc(TRACKLINE(l, 3, 20, .F.))
? "top:", rc(TRACKRECT(MAKERECTANGLE(1, 5, 3, 10), 1, 5, 0))
? rc(TRACKRECT(MAKERECTANGLE(8, 0, 5, 5), 0, 0, 0))
? "weiter"

FUNCTION rc
PARAMETERS t
RETURN LTRIM(STR(TOPROW(t))) + "," + LTRIM(STR(TOPCOL(t))) + "-" + ;
       LTRIM(STR(BOTROW(t))) + "," + LTRIM(STR(BOTCOL(t)))
