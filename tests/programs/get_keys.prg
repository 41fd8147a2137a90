* The keys of READ: Tab on the last GET wraps to the first, Shift+Tab and Up
* go back, Home and End jump, Enter on the last GET ends the READ; a WHEN
* that is false skips its GET, NOEDIT shows a GET without editing it;
* READ SAVE keeps the GETs for the next READ, CLEAR GETS drops them; with
* READEXIT(.T.) Up ends the READ; insert mode, delimiters, SET CONFIRM ON.
CLEAR
a = "aaaa"
b = "bbbb"
c = "cccc"
d = "dddd"
@ 1, 0 GET a
@ 2, 0 GET b WHEN .F.
@ 3, 0 GET c NOEDIT
@ 4, 0 GET d VALID Shown(READVAR())
READ SAVE
@ 6, 0 SAY a + b + c + d
READ
@ 7, 0 SAY a + b + c + d
@ 8, 0 GET a
CLEAR GETS
READ
* Up with READEXIT on ends the READ at once.
@ 9, 0 GET a
@ 10, 0 GET d
old = READEXIT(.T.)
READ
@ 11, 0 SAY a + d
? old, READEXIT(.F.), READEXIT()
* Insert mode, delimiters and SET CONFIRM ON: typing past the end stays.
SET DELIMITERS ON
SET DELIMITERS TO "[]"
SET CONFIRM ON
e = "xyz"
f = "123"
@ 14, 0 GET e
@ 15, 0 GET f PICTURE "999"
READ
? e, f
QUIT

FUNCTION Shown
PARAMETERS v
@ 20, 0 SAY "VALID " + v
RETURN .T.
