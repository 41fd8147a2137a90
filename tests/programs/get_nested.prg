* A READ inside a VALID routine edits only the GETs it makes; CLEAR GETS
* there drops only those, and the outer READ goes on with its own. A READ
* with no GET it may edit waits for one key.
CLEAR
a = "aaaa"
b = "bbbb"
x = ""
@ 1, 0 GET a VALID Inner()
@ 2, 0 GET b
READ
@ 4, 0 SAY a + b + x
@ 5, 0 GET a NOEDIT
READ
? READKEY()
QUIT

FUNCTION Inner
x = "xx"
@ 10, 0 SAY "innen" GET x
READ
@ 11, 0 GET x
CLEAR GETS
RETURN .T.
