* User function calls with two parameters, 1 000 000 times.
* calls.lua is the same loop in Lua.
n = 0
FOR i = 1 TO 1000000
   n = n + Add2(i, 3)
NEXT
? n

FUNCTION Add2
PARAMETERS a, b
RETURN a + b
