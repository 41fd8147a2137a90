* Macro evaluation of a text that stays the same, 1 000 000 times.
* macro.lua compiles the same text each time with load(); expr.prg is the
* expression compiled, the measure of the macro's own cost.
e = "i * 2 + 1"
x = 0
FOR i = 1 TO 1000000
   x = x + &e
NEXT
? x
