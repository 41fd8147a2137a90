* RETURN at the main level ends the program normally.
CLEAR
? "vorher"
RETURN
? "nachher"
