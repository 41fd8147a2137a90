* A name turned into a reference while the other seven ring buffers are held.
v = "w"
w = 1
? F(UPPER("a"), UPPER("b"), UPPER("c"), UPPER("d"), UPPER("e"), UPPER("f"), UPPER("g"), @&v)
? w

FUNCTION F
PARAMETERS a, b, c, d, e, f, g, h
h = a + b + c + d + e + f + g
RETURN h
