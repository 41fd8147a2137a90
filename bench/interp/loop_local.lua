-- loop.lua with local variables (the fastest form Lua offers).
local x = 0
local s = ""
for i = 1, 10000000 do
   x = x + i * 2 - 1
   if i % 1000000 == 0 then
      s = s .. "x"
   end
end
print(x)
print(s)
