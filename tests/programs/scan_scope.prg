* SCAN ... ENDSCAN visits the records of its scope as the bulk statements do:
* each line names a case and lists the record numbers its body saw.
USE kunden
? "ALL:"
SCAN
   ?? " " + STR(RECNO(), 1)
ENDSCAN
?? " eof", EOF()
GO 2
? "NEXT 3 from 2:"
SCAN NEXT 3
   ?? " " + STR(RECNO(), 1)
ENDSCAN
?? " at", RECNO()
GO 5
? "NEXT 3 from 5:"
SCAN NEXT 3
   ?? " " + STR(RECNO(), 1)
ENDSCAN
? "RECORD 4:"
SCAN RECORD 4
   ?? " " + STR(RECNO(), 1)
ENDSCAN
GO 3
? "REST from 3:"
SCAN REST
   ?? " " + STR(RECNO(), 1)
ENDSCAN
GO 4
? "WHILE nr > 15 from 4:"
SCAN WHILE nr > 15
   ?? " " + STR(RECNO(), 1)
ENDSCAN
GO 1
? "WHILE nr > 15 from 1:"
SCAN WHILE nr > 15
   ?? " " + STR(RECNO(), 1)
ENDSCAN
?? " at", RECNO()
? "FOR Kiel:"
SCAN FOR ort = "Kiel"
   ?? " " + STR(RECNO(), 1)
ENDSCAN
GO TOP
? "NEXT 4 FOR Bonn:"
SCAN NEXT 4 FOR ort = "Bonn"
   ?? " " + STR(RECNO(), 1)
ENDSCAN
GO 3
? "REST FOR not Kiel WHILE nr < 55:"
SCAN REST FOR ort # "Kiel" WHILE nr < 55
   ?? " " + STR(RECNO(), 1)
ENDSCAN
SET DELETED ON
? "ALL, deleted hidden:"
SCAN
   ?? " " + STR(RECNO(), 1)
ENDSCAN
? "RECORD 4, deleted hidden:"
SCAN RECORD 4
   ?? " " + STR(RECNO(), 1)
ENDSCAN
SET FILTER TO ort = "Ulm"
? "ALL, filter Ulm:"
SCAN
   ?? " " + STR(RECNO(), 1)
ENDSCAN
SET FILTER TO
SET DELETED OFF
? "LOOP at 2, EXIT at 5:"
SCAN
   IF RECNO() = 2
      LOOP
   ENDIF
   IF RECNO() = 5
      EXIT
   ENDIF
   ?? " " + STR(RECNO(), 1)
ENDSCAN
?? " at", RECNO()
GO TOP
? "FOR not 2 WHILE below 5, LOOP at 3:"
SCAN FOR RECNO() # 2 WHILE RECNO() < 5
   IF RECNO() = 3
      LOOP
   ENDIF
   ?? " " + STR(RECNO(), 1)
ENDSCAN
? "body skips one:"
SCAN
   ?? " " + STR(RECNO(), 1)
   SKIP
ENDSCAN
? "body goes to the bottom:"
SCAN
   ?? " " + STR(RECNO(), 1)
   GO BOTTOM
ENDSCAN
GO TOP
? "NEXT 2 twice, then WHILE where it stands:"
SCAN NEXT 2
   ?? " " + STR(RECNO(), 1)
ENDSCAN
SCAN NEXT 2
   ?? " " + STR(RECNO(), 1)
ENDSCAN
SCAN WHILE .T.
   ?? " " + STR(RECNO(), 1)
ENDSCAN
