* A macro that calls a user function: an error inside the function goes on
* after the statement that ran the macro (in a procedure: after its DO), also
* through ON ERROR; a call with the wrong number of arguments is an error
* instead of a value taken from the stack.
CLEAR
m = "bad(1)"
? "a", &m
? "b"
DO p
? "c"
ON ERROR DO h
? "d", &m
ON ERROR
m = "dbl(1, 2)"
? "e", &m
m = "dbl()"
? "f", &m
m = "dbl(dbl(3)) + 1"
? "g", &m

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
