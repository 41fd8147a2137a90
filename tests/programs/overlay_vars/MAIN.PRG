* Memory variables across overlay files: each file has its own symbol table,
* the variables are found by their names.
a = 1
y = 5
x = "main"
v = "y"
DECLARE arr[3]
arr[2] = 20
? m->x
DO SB WITH y, a + 1, "txt", arr
? "back", y, arr[2]
? arr[3], x, m->x, pub
? fromsc
* TYPE gives C for a name that names no variable.
? TYPE("sbonly")
DO SB2
? "after sb2", y, TYPE("z")
