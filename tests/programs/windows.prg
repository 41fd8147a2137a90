* Text windows: a framed window with a shadow over the main console, a
* second one without a frame over both, output going to the current one,
* SELECT WINDOW by name and number, MOVE WINDOW, HIDE/SHOW WINDOW, and
* RELEASE going back to the window below on the stack; WINDOW(), WROW() and
* WCOL() of the current console.
CLEAR
@ 0, 0 SAY "Hauptkonsole"
DEFINE WINDOW hilfe FROM 3, 10 TO 10, 50 SHADOW
? "Im Fenster", WINDOW(), WROW(), WCOL()
@ 3, 2 TO 5, 20
DEFINE WINDOW zwei FROM 6, 30 TO 12, 70 TYPE 6
@ 1, 2 SAY "Zweites"
WAIT
SELECT WINDOW hilfe
@ 2, 1 SAY "wieder hier"
SELECT WINDOW CONSOLE
@ 20, 0 SAY "unten"
WAIT
SELECT WINDOW 1
MOVE WINDOW zwei BY 8, 0
HIDE WINDOW hilfe
WAIT
SHOW WINDOW hilfe
RELEASE WINDOW hilfe
? "nach hilfe"
WAIT
RELEASE WINDOW zwei
@ 21, 0 SAY "Ende " + WINDOW()
