* The memo editor on a memo GET (Ctrl+Page Down in READ): saving stores the
* text (a lone CR comes back with CR LF), leaving with "Beenden" keeps the
* old memo, an empty memo is edited as one line end; MEMOEDIT() on a text;
* error 44 on a memo field whose table has no memo file.
USE kunden
COPY STRUCTURE EXTENDED TO struk
USE struk
ZAP
APPEND BLANK
REPLACE field_name WITH "NR", field_type WITH "N", field_len WITH 3
APPEND BLANK
REPLACE field_name WITH "NOTIZ", field_type WITH "M"
CREATE notes FROM struk
USE notes
APPEND BLANK
REPLACE nr WITH 1, notiz WITH "Erste" + CHR(13) + "Zeile"
APPEND BLANK
REPLACE nr WITH 2
SET MEMOWIDTH TO 30
CLEAR
GO 1
@ 1, 0 SAY "Notiz" GET notiz
READ
@ 2, 0 SAY STRTRAN(STRTRAN(notiz, CHR(13), "<CR>"), CHR(10), "<LF>")
@ 3, 0 SAY LEN(notiz)
@ 3, 20 SAY UPDATED()
GO 1
@ 4, 0 SAY "Notiz" GET notiz
READ
@ 5, 0 SAY LEN(notiz)
GO 2
@ 6, 0 SAY "Notiz" GET notiz
READ
@ 7, 0 SAY STRTRAN(STRTRAN(notiz, CHR(13), "<CR>"), CHR(10), "<LF>")
@ 8, 0 SAY MEMOEDIT("abc") == "abc"
@ 9, 0 SAY MEMOEDIT("abc", 2, 10, 8, 40, .T.)
USE
* The same table marked as one without memo file.
h = FOPEN("notes.dbf", 2)
n = FWRITE(h, CHR(3), 1)
n = FCLOSE(h)
ON ERROR DO fehler
USE notes
GO 1
@ 10, 0 SAY "Notiz" GET notiz
READ
@ 12, 0 SAY "Ende"

PROCEDURE fehler
@ 11, 0 SAY "Fehler"
@ 11, 10 SAY ERROR()
RETURN
