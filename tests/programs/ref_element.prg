* An array element passed with @ to a user function is bound by reference, in
* compiled code and in a macro.
DECLARE a[3], b[2, 2]
a[2] = 10
b[2, 1] = 5
? Plus(@a[2]), a[2]
? Plus(@b[2, 1]), b[2, 1]
m = "Plus(@a[2])"
? &m, a[2]

FUNCTION Plus
PARAMETERS r
r = r + 1
RETURN r
