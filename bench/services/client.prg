* The benchmark's client: @N@ requests of a field, one after another.
TALK "VELMAR", "KUNDEN"
IF .NOT. CONTACT()
    ? "no server"
    QUIT
ENDIF
n = 0
DO WHILE n < @N@
    x = REQUEST("NAME")
    n = n + 1
ENDDO
? "last:", x
TERMINATE
