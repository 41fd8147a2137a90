* Macros inside names and texts: N&X, &X.SUFFIX (the period ends the macro's
* name, blanks after its text do not count), "text &var" (a name that is no
* Character variable stays as written).
CLEAR
x = "1"
n1 = "eins"
? n&x, n&x. + "!"
n&x = "neu"
? n1
pre = "kun  "
&pre.de = 5
? kunde, &pre.de * 2
name = "Welt"
zahl = 7
? "Hallo &name.!", "AT&T", "&zahl &fehlt &name"
c = "kunde > 5"
? &c.AND.n1 = "neu"
