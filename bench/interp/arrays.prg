* Array elements read and written: a 1000-element array, 10 000 000 accesses
* (5 000 000 reads and 5 000 000 writes). arrays.lua is the same in Lua.
DECLARE a[1000]
FOR i = 1 TO 1000
   a[i] = i
NEXT
s = 0
FOR k = 1 TO 5000
   FOR i = 1 TO 1000
      a[i] = a[i] + k
   NEXT
NEXT
FOR i = 1 TO 1000
   s = s + a[i]
NEXT
? s
