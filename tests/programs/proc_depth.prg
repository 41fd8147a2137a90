* Twenty-four nested calls work; the twenty-fifth raises error 14, and
* Ignore goes on after the DO that called the innermost procedure. Nested
* function calls unwind all their levels back to the main program.
CLEAR
DO deep WITH 1
? "weiter"
? fact(10)
? "f", fdeep(1)
? "ende"

PROCEDURE deep
PARAMETERS d
IF d = 24
   ? "tiefe", d
ENDIF
DO deep WITH d + 1

FUNCTION fact(n)
IF n <= 1
   RETURN 1
ENDIF
RETURN n * fact(n - 1)

FUNCTION fdeep(d)
RETURN fdeep(d + 1)
