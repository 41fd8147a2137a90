* A number that a date or a character code cannot take is error 179 (here
* counted by the handler), never a wrapped or undefined result.
ON ERROR DO handler
fehler = 0
d = {12/31/1999}
? d + 10^10
? d + 0*10^400
? d + 2147483647
? d - (-2147483647)
? d - 2147483647 - 2147483647
? CHR(10^400)
? CHR(-10^400)
? fehler
? CHR(321), d + 1, d - 1

PROCEDURE handler
fehler = fehler + 1
