* Code run in the middle of a walk closes the table it walks: the statement
* ends with 11 instead of reading a table that is gone.
ON ERROR DO closed
USE kunden
COUNT FOR Shut() TO n
USE kunden
SUM IIF(Shut(), 1, 2) TO n
USE kunden
LOCATE FOR Shut()
USE kunden
REPLACE name WITH Gone()
USE kunden
DELETE ALL FOR Shut()
SELECT 2
USE auftrag
SELECT 1
USE kunden
COUNT FOR Other() TO n
? n
? "ende", USED(), USED(2)

PROCEDURE closed
? "Fehler", ERROR()

FUNCTION Shut
USE
RETURN .T.

FUNCTION Gone
USE
RETURN "X"

* Closing another area leaves the walk alone.
FUNCTION Other
SELECT 2
USE
SELECT 1
RETURN .F.
