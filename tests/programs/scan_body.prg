* SCAN ... ENDSCAN: what the body may do. ENDSCAN selects the loop's area
* again; nested loops over one area share its record pointer; RETURN, an
* error in the body and closing the table do not upset the loops.
USE kunden
* Nested loops: another area (ENDSCAN selects its own area again), the same
* area (they share the record pointer).
SELECT 2
USE auftrag
SELECT 1
? "orders of nr < 25:"
SCAN FOR nr < 25
   ?? " " + TRIM(name) + ":"
   SELECT 2
   SCAN FOR knr = kunden->nr
      ?? " " + TRIM(art)
   ENDSCAN
ENDSCAN
?? " area", SELECT()
GO TOP
? "same area, inner to the end:"
SCAN NEXT 2
   ?? " " + STR(RECNO(), 1) + ":"
   SCAN FOR ort = "Ulm"
      ?? STR(RECNO(), 1)
   ENDSCAN
ENDSCAN
GO TOP
? "same area, pointer put back:"
SCAN NEXT 2
   ?? " " + STR(RECNO(), 1) + ":"
   n = RECNO()
   SCAN FOR ort = "Ulm"
      ?? STR(RECNO(), 1)
   ENDSCAN
   GO n
ENDSCAN
* One SCAN left by EXIT in area B, then run again in area A.
? "one SCAN, two areas:"
FOR i = 1 TO 2
   a = IIF(i = 1, "B", "A")
   SELECT &a
   GO TOP
   SCAN
      ?? " " + a + STR(RECNO(), 1)
      IF i = 1 .AND. RECNO() = 2
         EXIT
      ENDIF
   ENDSCAN
NEXT
SELECT 1
* A function that returns from inside its SCAN, called from another SCAN.
? "RETURN inside:"
SELECT 2
SCAN
   ?? " " + STR(firstof(knr), 1)
ENDSCAN
SELECT 1
* An error in the body is handled and the loop goes on.
ON ERROR DO handler
GO TOP
? "error in the body:"
SCAN NEXT 3
   ?? " " + STR(RECNO(), 1)
   x = 1 / (RECNO() - 2)
ENDSCAN
ON ERROR
? "table closed in the body:"
SCAN
   ?? " " + STR(RECNO(), 1)
   USE
ENDSCAN
?? " used", USED()
USE kunden
? "table opened again in the body:"
SCAN
   ?? " " + STR(RECNO(), 1)
   USE kunden
ENDSCAN
?? " at", RECNO()
USE
SCAN
ENDSCAN

FUNCTION firstof
PARAMETERS k
SELECT 1
SCAN FOR nr >= k
   r = RECNO()
   SELECT 2
   RETURN r
ENDSCAN
SELECT 2
RETURN 0

PROCEDURE handler
?? " (" + LTRIM(STR(ERROR())) + ")"
