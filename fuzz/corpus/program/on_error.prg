* ON ERROR: the handler runs instead of the box; then execution goes on after
* the failing statement, or after the DO of the failing procedure. RETRY in
* the handler runs the failing statement again. ON ERROR alone removes it.
CLEAR
ON ERROR DO handler
tries = 0
? 1 / 0
? "nach haupt"
DO fails
? "nach fails"
z = 0
? 10 / z, "wiederholt"
ON ERROR
? 1 / 0
* RETRY at the main level has no statement to go back to: it goes on.
RETRY
? "ende"

PROCEDURE fails
? "in fails"
x = unbekannt
? "nie"

PROCEDURE handler
tries = tries + 1
? "handler", tries
IF tries = 3
   z = 2
   RETRY
ENDIF
