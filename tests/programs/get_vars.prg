* Entry screen on memory variables: PICTURE templates, a VALID refusal with
* its ERROR text, a RANGE refusal, numeric entry at the point, typing past
* the end of a field (confirm off) and Esc; then what READ leaves in the
* variables, UPDATED() and READKEY().
CLEAR
name = "Meier     "
phone = "          "
amount = 0.00
qty = 5
ok = .T.
day = CTOD("12/24/26")
@ 1, 0 SAY "Name   " GET name PICTURE "@!" VALID LEN(TRIM(name)) > 2 ERROR "Name zu kurz"
@ 2, 0 SAY "Telefon" GET phone PICTURE "@R (999) 999-9999"
@ 3, 0 SAY "Betrag " GET amount PICTURE "9999.99"
@ 4, 0 SAY "Menge  " GET qty PICTURE "999" RANGE 1, 10
@ 5, 0 SAY "Ok     " GET ok PICTURE "Y"
@ 6, 0 SAY "Datum  " GET day
READ
@ 8, 0 SAY "[" + name + "] [" + phone + "]"
? amount, qty, ok, day, UPDATED(), READKEY()
