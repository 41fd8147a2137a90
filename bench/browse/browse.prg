* Opens the data benchmark's table in the order of its name index and
* browses it; run.sh's key script pages to the end (or leaves at once).
USE recs INDEX names
GO TOP
BROWSE
? RECNO()
USE
