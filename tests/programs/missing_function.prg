* A function without a routine reports "Hoppala", waits for a key and leaves
* the stack empty; the statement then fails with error 44.
CLEAR
? "vorher"
? GETSTRUCT(1, 2, 3)
? "nachher"
