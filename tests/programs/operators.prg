* The other spellings of the operators: != and # (not equal), == (equal as
* under SET EXACT ON, whatever SET EXACT says), ! (.NOT.); also in macros.
CLEAR
s = "Smith"
? s = "Sm", s == "Sm", s == "Smith", "Sm" == s
? s != "Sm", s # "Jones", 3 != 3, 3 == 3.0
? !(s = "Sm"), ! .F., !s == "Sm"
x = s
? x == "Smith  ", x == "Smith", {01/02/2000} == CTOD("01/02/2000")
m = "s == 'Sm'"
n = "!(s != 'Smith')"
? &m, &n
SET EXACT ON
? s = "Sm", s == "Sm"
