-- arrays.lua with locals.
local a = {}
for i = 1, 1000 do
   a[i] = i
end
local s = 0
for k = 1, 5000 do
   for i = 1, 1000 do
      a[i] = a[i] + k
   end
end
for i = 1, 1000 do
   s = s + a[i]
end
print(string.format("%d", s))
