-- The same loop as while.prg.
i = 0
x = 0
while i < 10000000 do
   i = i + 1
   x = x + 3
end
print(x)
