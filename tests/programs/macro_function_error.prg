* An error in a user function called from a macro: at the main level Retry
* runs the statement that ran the macro again and Ignore goes on after it;
* inside a procedure both act on the DO that called the procedure.
CLEAR
z = 0
k = 0
m = "g(1)"
? "mac", &m
? "nach mac"
z = 0
DO p2
? "nach p2"

PROCEDURE p2
? "p2", &m
? "p2 weiter"

FUNCTION g
PARAMETERS a
k = k + 1
? "g", k
IF k = 2
   z = 1
ENDIF
RETURN a / z
