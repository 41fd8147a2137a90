* A name read before a PRIVATE, PUBLIC, RELEASE or return means the
* variable it names at each read, however it was read before.
x = 1
v = "m->x"
? m->x, &v
DO p
? m->x, &v
PRIVATE x
x = 3
? m->x, x
RELEASE x
? m->x, x
QUIT

PROCEDURE p
PRIVATE x
x = 2
? m->x, &v
? x
RETURN
