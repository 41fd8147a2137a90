* Every listing with TO PRINT reaches the printer (the stand-in lp, which
* keeps it in LP.OUT) and the console.
USE kunden
LIST NEXT 2 TO PRINT
LIST name OFF NEXT 2 TO PRINT
DISPLAY TO PRINT
DISPLAY ALL name FOR nr > 20 TO PRINT
LIST STRUCTURE TO PRINT
CLEAR
x = 1
LIST MEMORY TO PRINT
DISPLAY MEMORY TO PRINT
CLEAR
TYPE LP.OUT
