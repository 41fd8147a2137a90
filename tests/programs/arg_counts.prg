* Calls with fewer arguments than parameters: the missing ones are .F.; a
* procedure without PARAMETERS drops what it is given, also inside an expression.
PARAMETERS start
? "main", start
DO p WITH 1
DO p WITH 1, "two"
? "f", f(2), 100 + f(2, 3), f()
DO q WITH 1, 2
? "g", 10 + g(5, 6) * 2
? "nested", f(f(1), f(1, 1))

PROCEDURE p
PARAMETERS a, b, c
? "p", a, b, c, TYPE("c")
IF TYPE("b") = "L"
   ? "b is missing:", b
ENDIF

PROCEDURE q
? "q"

FUNCTION f(a, b)
IF TYPE("b") = "L"
   b = 10
ENDIF
IF TYPE("a") = "L"
   RETURN -1
ENDIF
RETURN a * b

FUNCTION g
RETURN 7
