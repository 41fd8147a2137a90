-- The same work as byref.prg: the procedure changes its caller's variable,
-- which Lua passes as a table holding it.
function Bump(ref, step)
   ref.v = ref.v + step
end
n = { v = 0 }
for i = 1, 1000000 do
   Bump(n, i)
end
print(n.v)
