* Appends the records from a program loop; sqlite_side.cpp inserts the same
* ones. s runs through the Park-Miller generator (its products stay exact in
* doubles); record i is named by a permutation of the record numbers.
n = 1000000
base = CTOD("01/01/2000")
USE recs
s = 12345
FOR i = 1 TO n
   s = MOD(s * 16807, 2147483647)
   a = MOD(s, 10000000) / 100
   s = MOD(s * 16807, 2147483647)
   APPEND BLANK
   REPLACE NAME WITH "NM" + STR(MOD(i * 16807, 2147483647) + 1000000000, 10), ;
      AMOUNT WITH a, DAY WITH base + MOD(s, 3650)
NEXT
? RECCOUNT()
USE
