* A failing macro is the error of the statement that runs it; Ignore goes on.
CLEAR
m = "1 +"
? "vor"
? &m
s = "&s"
? &s
c = "USE kunden"
&c
? "nach den Fehlern"
