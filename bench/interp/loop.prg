* The interpreter benchmark: arithmetic in a long FOR loop with an occasional
* concatenation. bench/interp/loop.lua is the same loop in Lua.
x = 0
s = ""
FOR i = 1 TO 10000000
   x = x + i * 2 - 1
   IF i \ 1000000 = 0
      s = s + "x"
   ENDIF
NEXT
? x
? s
