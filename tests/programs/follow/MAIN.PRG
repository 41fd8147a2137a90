* An application in several files: velc follows DO, SET PROCEDURE and the
* calls of functions that have a file of their own. SB runs the main program
* again, as a procedure.
PARAMETERS again
IF TYPE("again") = "C"
   ? "main again:", again
   RETURN
ENDIF
y = 5
DO sb
? "back", y
SET PROCEDURE TO Util
? Twice(4), Thrice(2)
DO Sb.prg
? Half(9)
depth = 0
DO ping
? "depth", depth
CLOSE PROCEDURE
