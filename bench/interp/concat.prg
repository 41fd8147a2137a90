* A text built by concatenation and cut down by SUBSTR. concat.lua is the
* same in Lua.
t = ""
n = 0
FOR i = 1 TO 1000000
   t = t + "abc"
   IF LEN(t) > 60
      t = SUBSTR(t, 31)
   ENDIF
   n = n + LEN(t)
NEXT
? n
