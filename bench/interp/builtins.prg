* A dozen different built-ins in one loop. builtins.lua is the same in Lua.
n = 0
FOR i = 1 TO 300000
   s = LTRIM(STR(i))
   n = n + LEN(s) + VAL(SUBSTR(s, 1, 2)) + AT("1", s) + ASC(s)
   n = n + ABS(-i) % 7 + INT(i / 3) % 5 + MAX(i % 11, 4) + MIN(i % 13, 6)
   n = n + LEN(UPPER(s) + CHR(65)) + ROUND(SQRT(i), 0) % 3
NEXT
? n
