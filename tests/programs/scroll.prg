* Output past the last row scrolls the console up.
CLEAR
FOR i = 1 TO 30
   ? "Zeile", i
NEXT
?? " Ende"
