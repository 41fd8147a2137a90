* An array element or a name built by a macro, passed with @ to a user
* function or with DO WITH, is bound by reference, in compiled code and in a
* macro.
DECLARE a[3], b[2, 2], arr1[2]
a[2] = 10
b[2, 1] = 5
? Plus(@a[2]), a[2]
? Plus(@b[2, 1]), b[2, 1]
m = "Plus(@a[2])"
? &m, a[2]
x = "1"
v1 = 20
nm = "a"
arr1[2] = 30
DO Add WITH @a[2], @b[1, 2]
DO Add WITH @v&x, @&nm[3]
? a[2], b[1, 2], v1, a[3]
? Plus(@v&x), Plus(@arr&x[2]), Plus(@&nm[2])
? v1, arr1[2], a[2]
m = "Plus(@arr&x[2])"
? &m, arr1[2]
* A macro's text with blanks around the name.
sp = " v1  "
DO Add WITH @&sp, 0
? v1, Plus(@&sp)
QUIT

FUNCTION Plus
PARAMETERS r
r = r + 1
RETURN r

PROCEDURE Add
PARAMETERS p, q
p = p + 100
IF TYPE("q") = "L"
   q = 1
ELSE
   q = q + 1000
ENDIF
RETURN
