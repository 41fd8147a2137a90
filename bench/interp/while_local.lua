-- while.lua with locals.
local i = 0
local x = 0
while i < 10000000 do
   i = i + 1
   x = x + 3
end
print(x)
