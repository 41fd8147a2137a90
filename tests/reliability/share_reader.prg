* One station seeks random records of the appending stations and, under
* RLOCK(), gives them its own TAG and an AMT that keeps SEQ in its last five
* digits (so the index on AMT changes too).
SET EXCLUSIVE OFF
x = RETRYCNT(30000)
x = TIMEOUT(1)
USE recs INDEX kseq, kval
me = VAL(STATION())
stations = @STATIONS@
rounds = @ROUNDS@
s = me * 7919
done = 0
* The first round waits for the first record of station 1.
SEEK STR(1, 3) + STR(1, 6)
FOR i = 1 TO rounds
   IF i = 1
      DO WHILE .NOT. FOUND()
         SEEK STR(1, 3) + STR(1, 6)
      ENDDO
   ELSE
      s = MOD(s * 16807, 2147483647)
      * Among the records the stations have appended so far.
      SEEK STR(MOD(s, stations) + 1, 3) + STR(MOD(INT(s / 7), MAX(1, INT(RECCOUNT() / stations))) + 1, 6)
   ENDIF
   IF FOUND()
      IF RLOCK()
         REPLACE AMT WITH SEQ + 100000 * me, TAG WITH "R" + STR(me, 3)
         done = done + 1
      ENDIF
      UNLOCK
   ENDIF
NEXT
USE
? "replaced " + LTRIM(STR(done))
