-- The same walk as walk.prg over a Lua table of 1 000 000 records. With the
-- argument "build" it only builds the records: run.sh subtracts that time.
recs = {}
for i = 1, 1000000 do
   recs[i] = { name = "kunde", amount = i % 1000 }
end
if arg[1] == "build" then return end
n = 0
r = 1
while r <= #recs do
   n = n + recs[r].amount
   r = r + 1
end
print(n)
