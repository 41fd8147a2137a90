* 100 MiB into out.bin in pieces of 4 KiB: a text holds at most 2045
* characters, so each piece is four writes of 1 KiB.
piece = REPLICATE("x", 1024)
h = FCREATE("out.bin")
FOR i = 1 TO 25600
    FWRITE(h, piece, 1024)
    FWRITE(h, piece, 1024)
    FWRITE(h, piece, 1024)
    FWRITE(h, piece, 1024)
NEXT
FCLOSE(h)
