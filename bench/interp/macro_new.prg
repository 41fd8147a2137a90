* Macro evaluation of a text that changes every time.
* macro_new.lua is the same in Lua.
x = 0
FOR i = 1 TO 1000000
   e = "i * 2 + " + LTRIM(STR(i % 10))
   x = x + &e
NEXT
? x
