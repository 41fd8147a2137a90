* A procedure called inside an expression gives .T. when it RETURNs nothing;
* an error after a call, in the same statement, names the caller's line.
CLEAR
y = p0()
? "y", y
? 5 + p0()
? "ende"

PROCEDURE p0
? "p0"
