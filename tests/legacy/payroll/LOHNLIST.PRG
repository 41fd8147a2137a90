* LOHNLIST - Liste der Bruttoloehne und Abzuege
PRIVATE nSumme, nGesamt, i, nSteuer
STORE 0 TO nSumme, nGesamt
? cFirma, "- Abrechnung Monat", LTRIM(STR(nMonat))
?
FOR i = 1 TO 3
   nBrutto = aStunden[i] * aSatz[i]
   nSteuer = 0
   DO Steuer WITH nBrutto, nSteuer
   ? LEFT(aName[i] + SPACE(10), 10), STR(nBrutto, 9, 2), STR(nSteuer, 8, 2), ;
      STR(nBrutto - nSteuer, 9, 2)
   nSumme = nSumme + nBrutto
   nGesamt = nGesamt + nBrutto - nSteuer
NEXT
? SPACE(10), STR(nSumme, 9, 2), SPACE(8), STR(nGesamt, 9, 2)
RETURN
