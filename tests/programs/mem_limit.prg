* DECLARE holds 1365 elements; the 1366th is refused (the error box: Abort).
CLEAR
DECLARE a[1365]
a(1365) = "letztes"
? a(1365)
DECLARE b[1366]
? "nicht erreicht"
