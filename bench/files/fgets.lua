-- Every line of big.txt through io.lines; the count goes to count.txt.
local n = 0
for _ in io.lines("big.txt") do n = n + 1 end
local f = io.open("count.txt", "w")
f:write(n)
f:close()
