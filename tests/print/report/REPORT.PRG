* REPORT FORM with its page headings: HEADING, pages per group, TO FILE
* and TO PRINT (to the stand-in lp, the console echo off), NOEJECT.
USE KUNDEN
INDEX ON ort TO KORT
SET CENTURY ON
REPORT FORM orte HEADING "Stand " + "heute" TO FILE seiten
GO TOP
REPORT FORM orte NEXT 1 NOEJECT TO PRINT
? "fertig"
