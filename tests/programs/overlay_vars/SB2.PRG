* RELEASE ALL releases this file's variables only.
z = 1
RELEASE ALL
? "in sb2", y, TYPE("z")
