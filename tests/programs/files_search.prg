* BSEARCH over a table sorted by the field searched; the current record stays.
USE kunden
SORT TO sorted ON name
USE sorted
GO 2
? RECCOUNT(), name
? BSEARCH("Abel", "name"), BSEARCH("Meister", "NAME"), BSEARCH("Sch", "name")
? BSEARCH("Zorn", "name"), BSEARCH("Aaron", "name"), BSEARCH(REPLICATE("x", 11), "name")
? RECNO(), name
GO BOTTOM
SKIP
? BSEARCH("Berger", "name"), EOF(), RECNO()
* The low-level files and RUN, from a program.
h = FCREATE("list.txt")
FPUTS("first", h)
FPUTS("second", h)
FCLOSE(h)
RUN sort -r list.txt > sorted.txt
line = SPACE(20)
h = FOPEN("sorted.txt")
? FGETS(line, 20, h), TRIM(line)
FCLOSE(h)
? FILESIZE("list.txt"), FILESIZE("sorted.txt")
