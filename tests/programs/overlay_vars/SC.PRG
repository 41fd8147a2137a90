* Two files deep: MAIN's variables and SB's private one.
PARAMETERS e
? "in sc", y, x, e
? arr[2]
e = "one"
PUBLIC fromsc
fromsc = y * 100
