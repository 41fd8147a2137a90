* A GET on a field whose table was closed gives error 11; after the table is
* opened again, a GET made before is edited on the open table.
USE KUNDEN
CLEAR
@ 1, 0 GET NAME
@ 2, 0 GET NR
USE
READ
? ERROR()
CLEAR GETS
USE KUNDEN
@ 3, 0 GET NR
USE
USE KUNDEN
READ
? NR
