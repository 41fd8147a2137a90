-- The same loop as calls.prg, with global variables and a global function.
function Add2(a, b)
   return a + b
end
n = 0
for i = 1, 1000000 do
   n = n + Add2(i, 3)
end
print(n)
