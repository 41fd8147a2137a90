* Status functions: fields into arrays, the counters, locks and the station
* without a network, the error state in an ON ERROR procedure, and the
* structure listing.
ON ERROR DO fehler
USE kunden
DECLARE n[6], t[6], w[6], v[6]
? AFIELDS(@n, @t, @w), TRIM(n[1]) + "/" + t[1], TRIM(n[5]) + "/" + t[5], w[4]
GO 2
? AGETFIELDS(@v), v[1], v[3], v[5], v[6]
? RETRYCNT(2), RETRYCNT(), PAGENO(1), PAGENO(1)
? RLOCK(), FLOCK(), NETERR(), SLOCK("S"), "[" + STATION() + "]", PRNTSTAT(1)
SELECT 2
USE auftrag INDEX kname
? "nach USE:", ERROR(), INDEXORD()
SET CONSOLE OFF
LIST STRUCTURE TO PRINT
SET CONSOLE ON
? YEAR(LUPDATE()) > 1980, LUPDATE() - LUPDATE(), SELECTED(1)
DISPLAY STRUCTURE

PROCEDURE fehler
? "Fehler", ERROR(), PROCNAME(), PROCLINE()
RETURN
