* Numeric functions compiled by velc: formatting, rounding, words, settings.
CLEAR
? STR(3.7) + "|" + STR(0, 8, 2) + "|" + STR(123456, 3) + "|" + STR(12345.67, 5, 2)
? STR(1, 30, 10), STR(-2.5, 6, 1), VAL("  -12.5e2x"), VAL("abc"), SIGN(0)
? ROUND(2.345, 2), ROUND(1234.5678), INT(-3.7), FRAC(-3.75)
? MAX(3, 4), MAX(3, 4.5), MOD(-7, 3), MOD(7, -3)
? SQRT(2), RTOD(1), DTOR(180), PI()
? BITAND(12, 10), SETBIT(0, 16), TESTAND(12, 3), NTOL(0.5), LTON(.T.)
? TONAME("hANS-peter von der LINDE")
? TOMONEY(231.5)
? TOMONEY(12.05, "UND ", " EURO")
? TOSTRING(1.5) + "|"
r1 = RANDOM(1)
r2 = RANDOM()
r3 = RANDOM()
? r1, r2, r3
x = 2.5
? x * 3, x / 3
SET DECIMALS TO 4
? ROUND(1234.56789), 1 / 8, STR(1.125, 9, -1)
SET FIXED ON
? 1 / 3, 2
SET FIXED OFF
SET DECIMALS TO 2
? 1 / 3, 1 / 8
