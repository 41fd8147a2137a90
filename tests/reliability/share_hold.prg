* Locks the first record of station 1 (the one the readers take first) and
* waits to be killed.
SET EXCLUSIVE OFF
x = RETRYCNT(30000)
x = TIMEOUT(1)
USE recs INDEX kseq, kval
DO WHILE .NOT. FOUND()
   SEEK STR(1, 3) + STR(1, 6)
ENDDO
IF RLOCK()
   COPY STRUCTURE TO held
ENDIF
DO WHILE .T.
ENDDO
