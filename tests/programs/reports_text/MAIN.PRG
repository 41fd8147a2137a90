* REPORT FORM from the text form: SUMMARY with the subtotals of groups and
* subgroups and the grand totals, a scope, and a scope that selects nothing.
* (tests/print checks the whole report with its pages.)
USE kunden
INDEX ON ort TO kort
REPORT FORM orte PLAIN SUMMARY FOR ort = "Kiel" TO FILE summe
REPORT FORM orte PLAIN FOR nr > 1000 TO FILE leer
CLEAR
TYPE summe.txt
? FILE("leer.txt")
