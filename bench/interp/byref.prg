* Procedure calls by reference: DO ... WITH a variable the procedure changes.
* byref.lua is the same work in Lua (a table field stands for the reference).
n = 0
FOR i = 1 TO 1000000
   DO Bump WITH n, i
NEXT
? n

PROCEDURE Bump
PARAMETERS total, step
total = total + step
RETURN
