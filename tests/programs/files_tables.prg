* A table the program has open, or its index, is not erased, renamed or copied; closed, it is.
CLEAR
USE kunden INDEX knr
ERASE kunden.dbf
RENAME knr.ndx TO alt.ndx
COPY FILE kunden.dbf TO kopie.dbf
? FILE("kunden.dbf"), FILE("knr.ndx"), FILE("alt.ndx"), FILE("kopie.dbf")
n = RECCOUNT()
USE
COPY FILE kunden.dbf TO kopie.dbf
SET DEFAULT TO .
USE kopie
? DBF(), RECCOUNT() = n
USE
SET DEFAULT TO
ERASE kopie.dbf
RENAME knr.ndx TO alt.ndx
? FILE("kopie.dbf"), FILE("knr.ndx"), FILE("alt.ndx")
