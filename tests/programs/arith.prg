* Numbers: Integer and Numeric results, precedence, display widths.
CLEAR
? 177 * 177
? 178 * 178
? 200 * 200
? 7 / 2
? 6 / 3
? 1 + 2 * 3
? (1 + 2) * 3
? 2 ^ 3 ^ 2
? -5 + 2
? 7 \ 3
? 32767 + 1
* The same through a macro, which the run-time compiler and the general path evaluate.
e = "32767 + 1"
? &e
? 1.5 + 2.25
x = 10
y = x / 4
? y
? x * 2 - 1
SET FIXED ON
? 1 / 3
SET FIXED OFF
? 1 / 3
