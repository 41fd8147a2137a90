* The memo editor on memos written by another tool: record 1 is edited and
* saved, record 2 holds a text too long to load (error 97, the file stays).
ON ERROR DO fehler
USE memos
GO 1
@ 1, 0 GET notiz
READ
GO 2
@ 2, 0 GET notiz
READ
USE
? "fertig"

PROCEDURE fehler
? "Fehler", ERROR()
RETURN
