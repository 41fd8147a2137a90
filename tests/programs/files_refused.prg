* Refused file statements change nothing; each error is ignored and the program goes on.
CLEAR
x = 1
SAVE TO one
SAVE TO two
ERASE three.mem
RENAME one.mem TO two.mem
? "RENAME", FILE("one.mem"), FILE("two.mem")
COPY FILE one.mem TO ONE.MEM
x = 2
RESTORE FROM one
? "COPY FILE", x
RENAME one.mem TO "o*.mem"
COPY FILE three.mem TO four.mem
? "COPY FILE", FILE("four.mem")
SET PATH TO nowhere
? "ende"
