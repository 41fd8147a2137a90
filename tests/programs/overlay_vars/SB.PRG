* Called from MAIN: its parameters, MAIN's variables, a PRIVATE that hides
* one of them, and a file called from here in turn.
PARAMETERS p, q, r, t
? "in sb", y, p
? q, r
? m->y, &v
? t[2], arr[2]
p = p + 1
t[2] = 21
arr[3] = "c"
PUBLIC pub
pub = "kept"
sbonly = 1
? m->x
PRIVATE x
x = "sb"
? m->x, x
DO SC WITH x
? "sb back", x, fromsc
DO twice WITH y
RETURN

PROCEDURE twice
PARAMETERS n
n = n * 2
RETURN
