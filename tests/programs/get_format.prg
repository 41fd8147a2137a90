* SET FORMAT TO: a READ without GETs runs the procedure to make them; GETs
* on array elements; READ START n begins at the n-th GET; READ VALIDATE checks
* every GET again at the end, shows the ERROR text of the first that fails
* in a box and resumes there; GETNO() and READVAR() while the READ runs.
CLEAR
DECLARE t[3]
t[1] = "eins"
t[2] = "zwei"
t[3] = 3
SET FORMAT TO Mask
READ
@ 5, 0 SAY t[1] + "|" + t[2] + "|" + STR(t[3], 3)
SET FORMAT TO
@ 7, 0 GET t[1] VALID t[1] <> t[2] ERROR "gleich"
@ 8, 0 GET t[2]
READ START 2 VALIDATE
@ 9, 0 SAY t[1] + "|" + t[2]
QUIT

PROCEDURE Mask
@ 1, 0 SAY "Erstes " GET t[1] VALID Where()
@ 2, 0 SAY "Zweites" GET t[2] VALID Where()
@ 3, 0 SAY "Zahl   " GET t[3] PICTURE "999" VALID Where()
RETURN

FUNCTION Where
@ 20, 0 SAY "GET " + STR(GETNO(), 1) + " " + READVAR()
RETURN .T.
