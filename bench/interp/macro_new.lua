-- The same loop as macro_new.prg (i a global, as in macro.lua).
x = 0
for k = 1, 1000000 do
   i = k
   e = "return i * 2 + " .. (i % 10)
   x = x + load(e)()
end
print(x)
