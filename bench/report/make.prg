* The report benchmark's table: REGION C 10, TOWN C 12, NAME C 20, AMOUNT N
* 10 2, QTY N 6, n records already in region and town order (10 regions of
* 20 towns), amounts and quantities from the Park-Miller generator. Made by
* CREATE FROM a structure table that run.sh copies from s$ext.dat; written
* out as rows.txt for the sqlite3 shell. Not timed.
n = 100000
USE struct
APPEND BLANK
REPLACE FIELD_NAME WITH "REGION", FIELD_TYPE WITH "C", FIELD_LEN WITH 10, FIELD_DEC WITH 0
APPEND BLANK
REPLACE FIELD_NAME WITH "TOWN", FIELD_TYPE WITH "C", FIELD_LEN WITH 12, FIELD_DEC WITH 0
APPEND BLANK
REPLACE FIELD_NAME WITH "NAME", FIELD_TYPE WITH "C", FIELD_LEN WITH 20, FIELD_DEC WITH 0
APPEND BLANK
REPLACE FIELD_NAME WITH "AMOUNT", FIELD_TYPE WITH "N", FIELD_LEN WITH 10, FIELD_DEC WITH 2
APPEND BLANK
REPLACE FIELD_NAME WITH "QTY", FIELD_TYPE WITH "N", FIELD_LEN WITH 6, FIELD_DEC WITH 0
USE
CREATE sales FROM struct
USE sales
per = INT(n / 200)
s = 12345
FOR i = 1 TO n
   s = MOD(s * 16807, 2147483647)
   a = MOD(s, 10000000) / 100
   s = MOD(s * 16807, 2147483647)
   t = INT((i - 1) / per)
   APPEND BLANK
   REPLACE REGION WITH "Gebiet" + STR(INT(t / 20) + 1, 2), TOWN WITH "Ort" + STR(t + 1, 3), ;
      NAME WITH "Kunde" + STR(i, 7), AMOUNT WITH a, QTY WITH MOD(s, 100)
NEXT
COPY TO rows DELIMITED
? RECCOUNT()
USE
