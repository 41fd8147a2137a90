* QUIT ends the program and the runtime with status 0.
CLEAR
? "vorher"
QUIT
? "nachher"
