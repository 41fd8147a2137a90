* LABEL FORM from binary .LBL files: four across with a margin and blanks
* and lines between, and one across with a line cut at the width and a
* number padded to it.
USE kunden
LABEL FORM vier FOR nr > 10
? "---"
?
GO TOP
LABEL FORM "EINS.LBL" NEXT 3
