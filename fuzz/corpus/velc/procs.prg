* Procedures and user functions: parameters by value and by reference,
* function values inside expressions, RETURN TO MASTER.
CLEAR
a = 1
b = 2
DO swap WITH a, b
? a, b
n = 5
DO bump WITH (n)
? n
DO bump WITH n
? n
? twice(twice(3)) + 1
? "x" + tag("y") + "z"
IF isbig(100) .AND. .NOT. isbig(1)
   ? "vergleich"
ENDIF
k = 2
? addto(@k, 5), k
DO outer
? "nach master"
? nothing()
* The callee's parameter names are the caller's, swapped.
DO rename WITH a, b
? a, b
* RETURN TO MASTER from a procedure a function called: the expression is left.
? "vor", viamaster()
? "nach viamaster"
RETURN

PROCEDURE swap
PARAMETERS x, y
t = x
x = y
y = t

PROCEDURE bump
PARAMETERS v
v = v + 1

FUNCTION twice(v)
RETURN v * 2

FUNCTION tag
PARAMETERS s
RETURN "<" + s + ">"

FUNCTION isbig(v)
RETURN v > 10

FUNCTION addto(r, d)
r = r + d
RETURN r * 10

PROCEDURE outer
DO inner
? "nie"

PROCEDURE inner
RETURN TO MASTER

FUNCTION nothing
RETURN

PROCEDURE rename
PARAMETERS b, a
b = b * 100
a = a * 1000

FUNCTION viamaster
DO outer
RETURN 1
