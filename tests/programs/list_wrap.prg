* LIST and DISPLAY of records: every field at its column, memo and long
* character values wrapped at SET MEMOWIDTH at word ends (a word longer than
* the width loses its rest, umlauts end words, CR shows as a blank and LF is
* dropped), and the value forms of an expression list.
USE kunden
COPY STRUCTURE EXTENDED TO struk
USE struk
ZAP
APPEND BLANK
REPLACE field_name WITH "NR", field_type WITH "N", field_len WITH 3
APPEND BLANK
REPLACE field_name WITH "NOTIZ", field_type WITH "M"
APPEND BLANK
REPLACE field_name WITH "TITEL", field_type WITH "C", field_len WITH 14
CREATE notes FROM struk
USE notes
APPEND BLANK
REPLACE nr WITH 1, notiz WITH "Kurz", titel WITH "Ein Titel"
APPEND BLANK
REPLACE nr WITH 2, notiz WITH "Zwei Zeilen" + CHR(13) + CHR(10) + "im Memo"
REPLACE titel WITH "Titel mit Wort"
APPEND BLANK
REPLACE nr WITH 3, notiz WITH "Donaudampfschifffahrt und Übergrößenabteilung xy"
DELETE
SET MEMOWIDTH TO 12
CLEAR
LIST
LIST OFF nr * 10, notiz, titel, 7, nr = 2, CTOD("01/02/93") FOR nr < 3
GO 2
DISPLAY nr, "Ein langer Text-Teil, der umbricht", "Ende"
SET MEMOWIDTH TO 50
DISPLAY
