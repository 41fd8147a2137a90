* The printer channel into a file: page breaks, margins, positioned output
* with the printer as device, EJECT, the counters and adding to a file.
* A page of 5 lines: the form feed comes before the sixth line.
SET PRINTER TO PAGES.TXT
x = PAGELTH(5)
SET PRINT ON
FOR i = 1 TO 6
   ?? "Zeile " + STR(i, 1) + CHR(13) + CHR(10)
NEXT
SET PRINT OFF
x = PAGELTH(60)
* Positions: down the page, "**" for a column to the left, a page break
* for a line above, a top and a left margin after it.
SET PRINTER TO AT.TXT
SET TOPMARGIN TO 1
SET MARGIN TO 3
SET DEVICE TO PRINTER
@ 2, 10 SAY "abc"
@ 2, 5 SAY "d"
r = PROW()
c = PCOL()
@ 1, 0 SAY "oben"
@ 3, 2 SAY "Gr" + CHR(246) + CHR(223) + "e"
EJECT
r2 = PROW()
x = SETPRC(1, 4)
@ 1, 6 SAY "nach SETPRC"
SET DEVICE TO SCREEN
SET MARGIN TO 0
SET TOPMARGIN TO 0
? "nach abc d:", r, c, " nach EJECT:", r2
* SET PRINTER TO an existing file adds at its end.
SET PRINTER TO PAGES.TXT
SET PRINT ON
?? "angefuegt"
SET PRINT OFF
SET PRINTER TO
TYPE PAGES.TXT
TYPE AT.TXT
? "PRNTSTAT:", PRNTSTAT(1), " PRNFLG:", PRNFLG()
