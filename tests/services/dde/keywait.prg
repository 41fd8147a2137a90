* Waits for keys in a terminal; the bus is answered meanwhile. The key o
* shuts the service (SET DDE OFF).
PUBLIC greeting
greeting = "wartet"
DO WHILE .T.
    k = INKEY(0)
    IF k = 111
        SET DDE OFF
    ENDIF
ENDDO
