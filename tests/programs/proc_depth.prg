* Twenty-four nested calls work; the twenty-fifth raises error 14, and
* Ignore goes on after the DO that called the innermost procedure.
CLEAR
DO deep WITH 1
? "weiter"

PROCEDURE deep
PARAMETERS d
IF d = 24
   ? "tiefe", d
ENDIF
DO deep WITH d + 1
