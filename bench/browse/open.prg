* The same start without BROWSE: what run.sh takes off the times of browse.prg.
USE recs INDEX names
GO TOP
? RECNO()
USE
