* One station appends SHARE_PER records under automatic locking: ST is its
* station number, SEQ runs from 1, AMT is SEQ, TAG names the station.
SET EXCLUSIVE OFF
x = RETRYCNT(30000)
x = TIMEOUT(1)
USE recs INDEX kseq, kval
me = VAL(STATION())
n = @PER@
FOR i = 1 TO n
   APPEND BLANK
   REPLACE ST WITH me, SEQ WITH i, AMT WITH i, TAG WITH "A" + STR(me, 3)
NEXT
USE
