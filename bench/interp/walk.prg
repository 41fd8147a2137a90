* SKIP and a field read per record over the table that make_walk.prg makes
* (1 000 000 records). walk.lua walks a Lua table of records.
USE recs
n = 0
DO WHILE .NOT. EOF()
   n = n + AMOUNT
   SKIP
ENDDO
? n
USE
