* BROWSE refuses an area without a table and fields of no table; on an
* empty table it ends at once.
SELECT 2
BROWSE
USE kunden
x = 1
BROWSE FIELDS name, x
BROWSE FIELDS name, nosuch
USE leer
BROWSE
? "end", RECCOUNT()
