* An entry screen on the fields of a table: Character, Numeric with RANGE,
* Date, Logical, one field named through its alias; the values land in the
* record, UPDATED(1) sees the changed buffer, and the list of the records
* afterwards shows them.
USE KUNDEN
GO 2
CLEAR
@ 1, 0 SAY "Name  " GET NAME PICTURE "@!"
@ 2, 0 SAY "Nummer" GET NR RANGE 1, 99
@ 3, 0 SAY "Betrag" GET KUNDEN->BETRAG PICTURE "99,999.99"
@ 4, 0 SAY "Seit  " GET SEIT
@ 5, 0 SAY "Aktiv " GET AKTIV
READ
? UPDATED(), UPDATED(1), UPDATED(2)
LIST NAME, NR, BETRAG, SEIT, AKTIV
