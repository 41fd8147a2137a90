* Retry from the box inside a procedure runs the DO that called it again;
* Ignore goes on after that DO. The procedure's own variables are gone then.
CLEAR
n = 0
DO count
? "nach count", n
? t
? "ende"

PROCEDURE count
n = n + 1
t = 1
? "count", n
x = 1 / 0
