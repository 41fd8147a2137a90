* A DOS program in code page 437: boxes and umlauts in texts show with the
* OEM font switch; the editor wrapped two lines with soft line breaks.
CLEAR
SET TERMINAL ON
titel = "Kunden
verwaltung"
@ 1, 2 SAY "ษออออออออออออออออออป"
@ 2, 2 SAY "บ " + titel + " บ"
@ 3, 2 SAY "ศออออออออออออออออออผ"
stck = 3
? "Stck:", stck, "Grแe"
