* Files made with SAVE are copied, renamed and erased; FILE() tells what is there.
CLEAR
x = 1
SAVE TO alpha
? FILE("alpha.mem"), FILE("ALPHA.MEM"), FILE("beta.mem")
COPY FILE alpha.mem TO beta.mem
? "COPY FILE", FILE("alpha.mem"), FILE("beta.mem")
RENAME beta.mem TO gamma.mem
? "RENAME", FILE("beta.mem"), FILE("gamma.mem")
x = 2
RESTORE FROM gamma
? "x", x
n = "gamma"
ERASE &n..mem
? "ERASE", FILE("gamma.mem")
DELETE FILE ("alpha" + ".mem")
? "DELETE FILE", FILE("alpha.mem")
? "[" + DFLTDRV() + "]"
SET DEFAULT TO .
? "[" + DFLTDRV() + "]"
SAVE TO delta
SET DEFAULT TO
? "[" + DFLTDRV() + "]", FILE("delta.mem")
SET PATH TO ..
? "SET PATH", FILE("delta.mem")
SET PATH TO
? "SET PATH", FILE("delta.mem")
ERASE DELTA.MEM
? FILE("delta.mem")
