* Macros: a name, an expression, nested macros, macros as targets.
CLEAR
n = 5
m = "n"
? &m, &m * 2
e = "n * 3 + 1"
? &e
t = "'ab' + 'cd'"
? &t + "!"
c = "n > 4 .AND. n < 6"
IF &c
   ? "im Bereich"
ENDIF
inner = "n + 1"
outer = "&inner * 10"
? &outer
v = "ziel"
&v = 42
? ziel
STORE "x" TO &v
? ziel
* Blanks around the text do not matter; the text may hold any literal.
b = "  n  "
? &b + 1
d = "{12/31/1999} + 1"
? &d
* A macro may call the program's own functions, with arguments.
f = "Doppelt(n) + Doppelt(1)"
? &f
RETURN

FUNCTION Doppelt
PARAMETERS x
RETURN x * 2
