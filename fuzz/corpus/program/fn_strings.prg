* String functions and the general functions in a compiled program.
CLEAR
? UPPER("müller"), LOWER("ÄRGER"), ISUPPER("Ä"), ISALPHA("x")
? "[" + ALLTRIM("  a b  ") + "]", "[" + LTRIM("  x") + "]", LEN("abc"), ASC("ä")
? SUBSTR("abcdef", 2, 3), SUBSTR("abcdef", 4), LEFT("abc", 2), RIGHT("abc", 2)
? STUFF("abcdef", 2, 3, "XY"), MIDSTR("XY", "abcdef", 2), AT("c", "abc"), RAT("aa", "aaa")
? LPAD("7", "0", 3), "[" + RTJUST(" ab ", 5) + "]", "[" + CENTER("ab", 6) + "]"
? REPLICATE("ab", 3), LEN(REPLICATE("ab", 3000)), EXTRACT(",", "a,b,c,", 2)
? STRTRAN("a-b-c-d", "-", "+", 2), STRTRAN("a-b-c", "-"), SOUNDEX("Tymczak")
? LIKE("a*c", "abc"), LIKE("abc*", "abc"), LIKE("*C", "abc")
? MLCOUNT("abcdefghij" + CHR(13), 5), MEMOLINE("ab" + CHR(13) + "cd", 5, 2)
s = "eins,zwei,drei"
t = SPACE(10)
n = GETTOKEN(@s, ",", @t, 1, .F.)
? n, t
n = GETTOKEN(@s, ",", @t, n, .F.)
? n, t
n = BACKTOKEN(@s, ",", @t, 0, .F.)
? n, t
? IIF(.F., 1, 2), IIF(.T., "ja", "nein"), EMPTY("   "), EMPTY(0), TYPE("n"), TYPE("xyz")
x = CENTER("Mitte", 20, 0, 79, 0)
x = CENTER("Links", 21, 0, 19, 2)
