* LABEL FORM from the text form: two across, a blank line moved to the
* bottom of its label, a scope, TO FILE and TO PRINT (the stand-in lp).
USE kunden
SET CONSOLE OFF
LABEL FORM adresse NEXT 4 TO FILE zwei
GO 5
LABEL FORM adresse REST TO PRINT
LABEL FORM adresse FOR nr > 1000 TO FILE leer
SET CONSOLE ON
TYPE zwei.txt
TYPE LP.OUT
? FILE("leer.txt")
