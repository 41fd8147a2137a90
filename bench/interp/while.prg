* DO WHILE with a memory-variable condition. while.lua is the same in Lua.
i = 0
x = 0
DO WHILE i < 10000000
   i = i + 1
   x = x + 3
ENDDO
? x
