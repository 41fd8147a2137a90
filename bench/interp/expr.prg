* macro.prg with the expression compiled (no Lua side; run.sh compares the
* macro loop with this one).
x = 0
FOR i = 1 TO 1000000
   x = x + i * 2 + 1
NEXT
? x
