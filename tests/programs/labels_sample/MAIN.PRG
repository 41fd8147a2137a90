* LABEL FORM ... SAMPLE: rows of stars until the answer is no (J, then N),
* then the labels, all in the text file, the question on the console alone;
* Esc after the sample prints no labels. Three across with four records: the
* last row has one label, its line ended all the same.
USE kunden
SET CONSOLE OFF
LABEL FORM klein NEXT 2 SAMPLE TO FILE muster
SET CONSOLE ON
TYPE muster.txt
LABEL FORM klein SAMPLE
? "Satz", RECNO()
GO TOP
SET CONSOLE OFF
LABEL FORM drei NEXT 4 TO FILE drei
SET CONSOLE ON
TYPE drei.txt
