* Ignore continues after the failing statement; Retry runs it again.
CLEAR
n = 0
x = 1 / n
? "nach Ignorieren"
? "ende"
