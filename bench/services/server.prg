* The benchmark's server: waits for keys in a terminal, and the bus is
* answered while it waits.
USE KUNDEN
DO WHILE .T.
    k = INKEY(0)
ENDDO
