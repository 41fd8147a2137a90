? "in sb", y
x = y + 1
IF y = 5
   DO main WITH "from sb"
ENDIF
IF y < 0
   DO nothere
ENDIF
RETURN
