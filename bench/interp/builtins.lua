-- The same loop as builtins.prg.
n = 0
for i = 1, 300000 do
   s = tostring(i)
   n = n + #s + tonumber(string.sub(s, 1, 2)) + (string.find(s, "1", 1, true) or 0) + string.byte(s)
   n = n + math.abs(-i) % 7 + (i // 3) % 5 + math.max(i % 11, 4) + math.min(i % 13, 6)
   n = n + #(string.upper(s) .. string.char(65)) + math.floor(math.sqrt(i) + 0.5) % 3
end
print(n)
