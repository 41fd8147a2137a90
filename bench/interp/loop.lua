-- The same loop as loop.prg. Its variables are globals, as memory variables
-- are found by name at run time; loop_local.lua uses locals.
x = 0
s = ""
for i = 1, 10000000 do
   x = x + i * 2 - 1
   if i % 1000000 == 0 then
      s = s .. "x"
   end
end
print(x)
print(s)
