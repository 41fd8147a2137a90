* DISPLAY with a scope pauses when the console is full and goes on after a
* key; Esc at the pause ends the listing on the record not shown. LIST does
* not pause (else it would take the keys).
USE leer
FOR i = 1 TO 50
   APPEND BLANK
   REPLACE nr WITH i
NEXT
LIST nr OFF
DISPLAY ALL nr OFF
? RECNO()
