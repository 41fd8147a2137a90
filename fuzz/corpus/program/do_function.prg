* A function run by DO: its value is dropped, so repeated calls do not fill
* the value stack, also when the DO runs inside an expression's function.
CLEAR
FOR i = 1 TO 300
   DO five WITH i
NEXT
? "nach", i, 1 + viado()

FUNCTION five(n)
RETURN n * 5

FUNCTION viado
FOR j = 1 TO 300
   DO five WITH j
NEXT
RETURN 1
