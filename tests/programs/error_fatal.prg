* Running out of text memory is fatal: the run ends after the box even when
* the user answers Ignore.
DECLARE a[1365]
FOR i = 1 TO 1365
   a[i] = SPACE(2000)
NEXT
? "nie erreicht"
