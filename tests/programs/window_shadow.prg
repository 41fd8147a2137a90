* A framed text window in its own colours casts a black shadow one column
* to the right and one row below it; its caption shows the name.
CLEAR
SET COLOR TO W+/B
DEFINE WINDOW box FROM 1, 2 TO 4, 12 SHADOW
? "blau"
WAIT ""
