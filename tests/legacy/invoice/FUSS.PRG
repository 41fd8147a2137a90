* FUSS - Schlusszeile
? REPLICATE("=", 44)
? "Positionen:", nPos
RETURN
