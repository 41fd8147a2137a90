* Bad GETs get their run-time errors and leave the GET list usable: RANGE on
* a Character GET (89), a VALID that gives no Logical (5), a picture longer
* than the GET string area holds (88, PICTBUF 2000), the 129th GET (88), and
* a GET on a field of a closed table; a READ afterwards still works.
CLEAR
s = "abc"
n = 1
@ 1, 0 GET s RANGE 1, 5
READ
?? ERROR()
CLEAR GETS
@ 2, 0 GET n VALID IIF(n > 0, n, .F.)
READ
?? ERROR()
CLEAR GETS
@ 3, 0 GET s PICTURE REPLICATE("X", 1990)
?? ERROR()
CLEAR GETS
c = "x"
FOR i = 1 TO 129
   @ 4, i GET c
NEXT
? "GETs:", i, ERROR()
CLEAR GETS
USE KUNDEN
USE
@ 6, 0 GET KUNDEN->NAME
@ 7, 0 GET s PICTURE "!!!"
READ
? s
