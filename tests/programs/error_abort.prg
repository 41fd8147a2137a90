* A run-time error answered with Abort (no input) ends with status 1.
CLEAR
? "vorher"
x = 1 / 0
? "nachher"
