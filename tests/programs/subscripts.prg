* A subscript on a variable that is no array is error 132 and leaves nothing
* on the stack; a wrong number of subscripts on an array is error 131. The
* loops run every statement more than once, so the cached form is tried too.
CLEAR
x = 1
DECLARE a[3], t[2, 2]
a[2] = 20
t[2, 1] = 21
i = 0
DO WHILE i < 2
   i = i + 1
   ? "i", i
   ? x[1]
   y = x[1] + 1
   x[1] = 5
   STORE 6 TO a[1], x[2]
   INC x[1]
   nn[1] = 3
   ? a[1, 1]
   ? t[2]
   ? "x", x, "a", a[1], a[2], "t", t[2, 1]
ENDDO
? "y", TYPE("y"), "nn", TYPE("nn")
