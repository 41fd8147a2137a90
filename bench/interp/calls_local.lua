-- calls.lua with locals.
local function Add2(a, b)
   return a + b
end
local n = 0
for i = 1, 1000000 do
   n = n + Add2(i, 3)
end
print(n)
