* An application in several files: velc follows DO, SET PROCEDURE and the
* calls of functions that have a file of their own.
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
