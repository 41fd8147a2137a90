* EDIT and APPEND: the built-in screen (one GET per field, status line),
* moving between records, Ctrl+U, the new record at the end, the new-record
* rule; then the same with a SET FORMAT procedure of PICTURE and VALID GETs.
USE kunden
PUBLIC r1, r2, r3, r4, r5, r6, r7
GO BOTTOM
EDIT
r1 = STR(RECNO()) + STR(RECCOUNT()) + IIF(DELETED(), " *", "  ")
GO 1
EDIT
r2 = STR(RECNO()) + STR(RECCOUNT()) + IIF(DELETED(), " *", "  ")
APPEND
r3 = STR(RECNO()) + STR(RECCOUNT()) + " " + TRIM(name) + " " + TRIM(ort)
APPEND
r4 = STR(RECNO()) + STR(RECCOUNT())
SET FORMAT TO maske
GO 1
EDIT
r5 = STR(RECNO()) + " " + TRIM(name) + STR(nr)
APPEND
r6 = STR(RECNO()) + STR(RECCOUNT()) + " " + TRIM(name) + STR(nr)
SET FORMAT TO
* A table of 15 fields takes two pages of the 25-row console.
COPY STRUCTURE EXTENDED TO struk
USE struk
ZAP
FOR i = 1 TO 15
   APPEND BLANK
   REPLACE field_name WITH "F" + LTRIM(STR(i)), field_type WITH "C", field_len WITH 3
NEXT
CREATE breit FROM struk
USE breit
APPEND BLANK
REPLACE f1 WITH "a", f13 WITH "m"
EDIT
r7 = f1 + f12 + f13
USE kunden
GO 3
EDIT FIELDS ort, nr
CLEAR
? r1
? r2
? r3
? r4
? r5
? r6
? r7
GO 7
? RECNO(), TRIM(name), TRIM(ort), nr
GO 8
? RECNO(), TRIM(name), TRIM(ort), nr

PROCEDURE maske
@ 2, 0 SAY "Name" GET name PICTURE "@!"
@ 3, 0 SAY "Nummer" GET nr PICTURE "999" VALID nr < 500 ERROR "zu gross"
RETURN
