* After the stations: no lock is left (FLOCK() at once), every record is
* whole and once in each index, in order.
SET EXCLUSIVE OFF
x = RETRYCNT(1)
USE recs INDEX kseq, kval
? "flock " + IIF(FLOCK(), "yes", "no")
n = RECCOUNT()
per = @PER@
stations = @STATIONS@
bad = 0
SET ORDER TO 0
GO TOP
DO WHILE .NOT. EOF()
   IF ST < 1 .OR. ST > stations .OR. SEQ < 1 .OR. SEQ > per .OR. MOD(AMT, 100000) <> SEQ
      bad = bad + 1
   ENDIF
   IF .NOT. (TAG = "A" + STR(ST, 3) .OR. (TAG = "R" .AND. AMT = SEQ + 100000 * VAL(SUBSTR(TAG, 2))))
      bad = bad + 1
   ENDIF
   SKIP
ENDDO
* Each index: one key per record in order; the sums of the record numbers
* and of their squares show that no record is listed twice instead of another.
SET ORDER TO 1
keys1 = 0
sum1 = 0
sq1 = 0
last = ""
GO TOP
DO WHILE .NOT. EOF()
   k = STR(ST, 3) + STR(SEQ, 6)
   IF keys1 > 0 .AND. k <= last
      bad = bad + 1
   ENDIF
   last = k
   keys1 = keys1 + 1
   sum1 = sum1 + RECNO()
   sq1 = sq1 + RECNO() * RECNO()
   SKIP
ENDDO
SET ORDER TO 2
keys2 = 0
sum2 = 0
sq2 = 0
lastv = -1
GO TOP
DO WHILE .NOT. EOF()
   IF AMT < lastv
      bad = bad + 1
   ENDIF
   lastv = AMT
   keys2 = keys2 + 1
   sum2 = sum2 + RECNO()
   sq2 = sq2 + RECNO() * RECNO()
   SKIP
ENDDO
IF sum1 <> n * (n + 1) / 2 .OR. sum2 <> sum1 .OR. sq1 <> n * (n + 1) * (2 * n + 1) / 6 .OR. sq2 <> sq1
   bad = bad + 1
ENDIF
UNLOCK ALL
USE
? "count " + LTRIM(STR(n))
? "keys " + LTRIM(STR(keys1)) + " " + LTRIM(STR(keys2))
? "bad " + LTRIM(STR(bad))
