-- byref.lua with locals.
local function Bump(ref, step)
   ref.v = ref.v + step
end
local n = { v = 0 }
for i = 1, 1000000 do
   Bump(n, i)
end
print(n.v)
