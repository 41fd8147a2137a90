-- The same loop as macro.prg: the text is compiled by load() each time. The
-- text reads i, so i is a global here as the FOR variable is in velrun.
e = "return i * 2 + 1"
x = 0
for k = 1, 1000000 do
   i = k
   x = x + load(e)()
end
print(x)
