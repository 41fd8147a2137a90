* Texts, logicals and dates.
CLEAR
a = "Müller  "
? a + "Meier"
? a - "Meier"
? "Smith" = "Sm", "Sm" = "Smith", "abc" = ""
SET EXACT ON
? "Smith" = "Sm", "Sm" < "Smith", "Smith" < "Sm"
SET EXACT OFF
? "bc" $ "abcd", "x" $ "abcd"
? "HELLO" IN "H?LL*", "HELLO" IN "*LO"
? .T. .AND. .F., .T. .OR. .F., .NOT. .F.
? .NOT. 1 = 2
d = {02/28/1900}
? d + 1
? {03/01/2026} - {02/01/2026}
? d < {01/01/1901}
SET CENTURY ON
? d
