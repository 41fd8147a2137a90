-- The same loop as concat.prg.
t = ""
n = 0
for i = 1, 1000000 do
   t = t .. "abc"
   if #t > 60 then
      t = string.sub(t, 31)
   end
   n = n + #t
end
print(n)
