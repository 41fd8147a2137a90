-- The same loop as strings.prg. STR(i, 7) is a number right-justified in 7
-- places; AT gives 0 when the text does not occur, as string.find gives nil.
n = 0
t = ""
for i = 1, 1000000 do
   s = "kunde " .. string.format("%7d", i)
   u = string.upper(string.sub(s, 1, 5))
   n = n + (string.find(s, "7", 1, true) or 0) + #u
   if i % 100000 == 0 then
      t = t .. string.sub(u, 1, 1)
   end
end
print(n)
print(t)
