* Console output: ?, ??, @ SAY, the clearing forms, clipping and scrolling.
CLEAR
? "eins"
?? " und zwei"
? "drei", "vier"
@ 5, 10 SAY "fünf"
@ 6, 0 SAY "abcdefghijklmnopqrstuvwxyz"
@ 6, 5
@ 7, 0 SAY "XXXXXXXXXX"
@ 8, 0 SAY "XXXXXXXXXX"
@ 9, 0 SAY "XXXXXXXXXX"
@ 7, 2 CLEAR TO 8, 4
@ 10, 75 SAY "abcdefghij"
@ 11, 0 SAY "bleibt"
@ 12, 0 SAY "weg"
@ 12, 1 CLEAR
@ 14, 0 SAY "Ende"
