* Memory variables end to end: PUBLIC, arrays, SAVE / RESTORE, DISPLAY MEMORY.
CLEAR
PUBLIC velmar, other
DECLARE tab[3, 2]
tab(3, 2) = "Ecke"
name = "Meier"
betrag = 1234.5
tag = {12/24/1999}
STORE 0 TO zaehler, rest
INC zaehler
SAVE TO sicher ALL EXCEPT r*
RELEASE ALL
RESTORE FROM sicher
? velmar, other, name, betrag, tag, zaehler
LIST MEMORY
