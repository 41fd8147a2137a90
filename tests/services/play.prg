* Music in the background, then a tone that waits.
PLAY "T240 L1 O4 A P1 > A MS A"
* Characters that are no element of the music are skipped.
PLAY "Z?!, ml"
? ISMUSIC()
DO WHILE ISMUSIC()
ENDDO
? ISMUSIC()
? TONE(20, 4)
PLAY "C1 C1"
PLAY
? ISMUSIC()
