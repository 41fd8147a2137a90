? "in sb", y
x = y + 1
IF y < 0
   DO nothere
ENDIF
RETURN
