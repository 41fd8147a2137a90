* ZINS - Kapital nach Zinseszins; ohne Laufzeit ein Jahr
PARAMETERS nKapital, nSatz, nJahre
PRIVATE i
IF TYPE("nJahre") = "L"
   nJahre = 1
ENDIF
FOR i = 1 TO nJahre
   nKapital = ROUND(nKapital * (1 + nSatz / 100), 2)
NEXT
RETURN nKapital
