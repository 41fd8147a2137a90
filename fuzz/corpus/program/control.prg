* Control structures through the jump op-codes.
CLEAR
FOR i = 1 TO 4
   IF i = 1
      ?? "a"
   ELSEIF i = 2
      ?? "b"
   ELSE
      ?? "c"
   ENDIF
NEXT
? ""
FOR i = 10 TO 1 STEP -3
   ?? i
NEXT
? ""
s = 2
FOR i = 1 TO 7 STEP s
   ?? i
NEXT
FOR i = 5 TO 1
   ? "nie"
NEXT
n = 0
DO WHILE .T.
   n = n + 1
   IF n = 2
      LOOP
   ENDIF
   IF n > 4
      EXIT
   ENDIF
   ? "Runde", n
ENDDO
FOR k = 1 TO 3
   DO CASE
   CASE k = 1
      ? "eins"
   CASE k = 2
      ? "zwei"
   OTHERWISE
      ? "viele"
   ENDCASE
NEXT
