-- walk.lua with locals.
local recs = {}
for i = 1, 1000000 do
   recs[i] = { name = "kunde", amount = i % 1000 }
end
if arg[1] == "build" then return end
local n = 0
local r = 1
local count = #recs
while r <= count do
   n = n + recs[r].amount
   r = r + 1
end
print(n)
