* Waits for keys in a terminal; the bus is answered meanwhile.
PUBLIC greeting
greeting = "wartet"
DO WHILE .T.
    k = INKEY(0)
ENDDO
