* Serves its variables and the customers while it loops. A poke of GO
* makes it change NAME (for the advise link); a poke of DONE ends it.
PUBLIC done, go, greeting, amount
done = "N"
go = "N"
greeting = "Guten Tag"
amount = 12.5
USE KUNDEN
DO WHILE done <> "J"
    IF go = "J"
        go = "N"
        REPLACE NAME WITH "Neumann"
    ENDIF
ENDDO
? "server:", done, RECNO(), NAME
