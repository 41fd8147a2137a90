* The string benchmark: SUBSTR, UPPER, STR, AT and concatenation in a loop.
* bench/interp/strings.lua is the same loop in Lua.
n = 0
t = ""
FOR i = 1 TO 1000000
   s = "kunde " + STR(i, 7)
   u = UPPER(SUBSTR(s, 1, 5))
   n = n + AT("7", s) + LEN(u)
   IF i \ 100000 = 0
      t = t + SUBSTR(u, 1, 1)
   ENDIF
NEXT
? n
? t
