* Appends to an indexed table until the test kills the run.
USE kunden INDEX kname
i = 1
DO WHILE i <= 100000
   APPEND BLANK
   REPLACE name WITH "N" + STR(i, 9), betrag WITH i / 100
   i = i + 1
ENDDO
USE
