* 100 000 REPLACEs spread over the 1000 records of the table, each written
* back by the next GO: under automatic locking when the table is shared.
SET EXCLUSIVE @EXCLUSIVE@
USE recs
FOR i = 1 TO 100000
   GO MOD(i * 7, 1000) + 1
   REPLACE AMT WITH i
NEXT
USE
