depth = depth + 1
IF depth < 3
   DO pong
ENDIF
