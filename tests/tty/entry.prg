* An entry screen in the terminal: two GETs with PICTURE templates and a
* RANGE; what READ stored is shown afterwards.
CLEAR
name = "Meier     "
amount = 12.50
@ 2, 2 SAY "Name:  " GET name PICTURE "@!"
@ 3, 2 SAY "Betrag:" GET amount PICTURE "9,999.99" RANGE 0, 5000
READ
@ 5, 2 SAY "Gespeichert: " + TRIM(name) + " /" + TRANSFORM(amount, "9,999.99")
WAIT "Ende"
