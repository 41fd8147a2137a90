* Blocks that old programs leave open: velc --lenient closes them at the
* end of their procedure.
DO menu WITH 2
DO menu WITH 5
? "done"
QUIT

PROCEDURE menu
PARAMETERS choice
DO CASE
CASE choice = 1
   ? "one"
CASE choice = 2
   ? "two"
OTHERWISE
   ? "other:"
   i = 0
   DO WHILE i < 3
      i = i + 1
      IF i = 2
         ?? " skip"
      ELSE
         ?? " " + STR(i, 1)
      ENDIF
