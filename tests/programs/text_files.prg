* Text files: COPY TO ... SDF / DELIMITED written and shown with TYPE, read
* back with APPEND FROM, and MERGE of a template made with COPY TO.
USE kunden
COPY TO kunden SDF FIELDS name, betrag, seit, aktiv NEXT 2
TYPE kunden.txt
COPY TO liste DELIMITED WITH | FOR ort = "Kiel"
TYPE liste.txt
COPY TO liste DELIMITED FOR ort = "Kiel"
TYPE liste.txt
COPY STRUCTURE TO neu
USE neu
APPEND FROM liste DELIMITED
APPEND FROM kunden SDF
LIST name, ort, betrag, seit, aktiv
GO 2
REPLACE name WITH "@ort:@x"
COPY TO brief SDF FIELDS name NEXT 1
x = "Tag"
MERGE brief TO "BRIEF" + LTRIM(STR(RECNO())) + ".OUT" FOR betrag > 100
TYPE brief1.out
TYPE brief2.out
