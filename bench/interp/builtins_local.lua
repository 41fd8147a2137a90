-- builtins.lua with locals (the library functions too).
local sub, find, byte, upper, char = string.sub, string.find, string.byte, string.upper, string.char
local abs, max, min, floor, sqrt = math.abs, math.max, math.min, math.floor, math.sqrt
local n = 0
for i = 1, 300000 do
   local s = tostring(i)
   n = n + #s + tonumber(sub(s, 1, 2)) + (find(s, "1", 1, true) or 0) + byte(s)
   n = n + abs(-i) % 7 + (i // 3) % 5 + max(i % 11, 4) + min(i % 13, 6)
   n = n + #(upper(s) .. char(65)) + floor(sqrt(i) + 0.5) % 3
end
print(n)
