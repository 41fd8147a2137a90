* REPORT FORM from a binary .FRM: a heading of two lines, a group with its
* heading text, double spacing, a computed column cut to its width, a
* totalled column with one decimal; PLAIN from the form.
USE kunden
INDEX ON aktiv TO kaktiv
REPORT FORM umsatz NEXT 3
