* PICTURE templates and functions through @ ... SAY and TRANSFORM(): fill
* characters, commas before the first digit, zero, the sign modes, numbers
* too wide for their template, R and S, upper case, logicals, dates, and a
* number held in a variable and a field width.
CLEAR
@ 0, 0 SAY 1234.5 PICTURE '999,999.99'
@ 1, 0 SAY 12.5 PICT '$$$,$$9.99'
@ 2, 0 SAY 12.5 PICTURE '***,**9.99'
@ 3, 0 SAY 0 PICTURE '999.99'
@ 4, 0 SAY "[" + TRANSFORM(0, '@Z 999') + "]"
? TRANSFORM(-5, '@X 999.99'), TRANSFORM(5, '@C 999.99'), TRANSFORM(-5, '@( 999.99')
? TRANSFORM(1234, '999-99'), TRANSFORM(-5, '999.99'), TRANSFORM(300, '@C 9,999')
? TRANSFORM('1234567890', '@R (999) 999-9999'), TRANSFORM('1234567890', '(999) 999-9999')
? TRANSFORM('Hello World', '@S5'), TRANSFORM("abc", '@!'), TRANSFORM(.T., "L")
? TRANSFORM(1234567.5, '999,999.99'), "[" + TRANSFORM(0, '@Z 999.99') + "]"
? TRANSFORM(-5, '@< 999.99'), TRANSFORM(42, '@B 9999') + "|"
SET DATE GERMAN
? TRANSFORM(CTOD("24.12.2026"), '@D'), TRANSFORM(CTOD("24.12.2026"), '@E')
price = 19.9
@ 12, 0 SAY price PICTURE "$$$9.99"
@ 13, 0 SAY price PICTURE "9999.99"
