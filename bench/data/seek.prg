* Seeks names of random existing records through the index of index.prg.
n = 1000000
USE recs INDEX names
s = 4242
hits = 0
FOR k = 1 TO 100000
   s = MOD(s * 16807, 2147483647)
   SEEK "NM" + STR(MOD((MOD(s, n) + 1) * 16807, 2147483647) + 1000000000, 10)
   IF FOUND()
      hits = hits + 1
   ENDIF
NEXT
? hits
USE
