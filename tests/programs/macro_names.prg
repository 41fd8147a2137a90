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
* Subscripts and argument lists right after a macro's name are part of the
* text it compiles: &nm[i], ar&x[2], &fn().
DECLARE arr[3]
arr[2] = "zwei"
i = 2
nm = "arr  "
x = "r"
fn = "zahlfn"
? &nm[i], ar&x[i + 1 - 1], &nm.[1], &fn(3)
* Names built by macros in RELEASE and DO.
x = "1"
v1 = 1
RELEASE v&x
DO zahl&x WITH 4
? TYPE("v1")

PROCEDURE zahl1
PARAMETERS n
? "zahl1", n

FUNCTION zahlfn
PARAMETERS n
RETURN n * 10
