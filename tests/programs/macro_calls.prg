* A macro that calls a user function: an error inside the function goes on
* after the statement that ran the macro (in a procedure: after its DO), also
* through ON ERROR; an error after the call is reported with the line of the
* statement, not the last line the function ran; a call with fewer arguments
* leaves the missing parameters .F., one with more is error 77; @name passes a
* reference.
CLEAR
m = "bad(1)"
? "a", &m
? "b"
DO p
? "c"
ON ERROR DO h
? "d", &m
ON ERROR
m = "dbl(1) + .T."
? "e", &m
m = "dbl()"
? "f", &m
m = "dbl(dbl(3)) + 1"
? "g", &m
x = 5
v = "x"
m = "inc(@x) + inc(@&v)"
? "h", &m, x
? "i", inc(@&v), x
m = "dbl(1, 2)"
? "j", &m

PROCEDURE p
? "in p", &m
? "nie"

PROCEDURE h
? "handler"

FUNCTION bad
PARAMETERS n
x = n / 0
RETURN n * 2

FUNCTION dbl
PARAMETERS n
RETURN n * 2

FUNCTION inc
PARAMETERS r
r = r + 1
RETURN r
