* BROWSE in the terminal: a cell chosen with the mouse and edited, the
* wheel moving the current record; what the table holds afterwards.
USE kunden
BROWSE FIELDS name, ort, nr
? "Satz:", LTRIM(STR(RECNO()))
GO 2
? "Ort:", TRIM(ort)
WAIT "Ende"
