* A failing macro is the error of the statement that runs it; Ignore goes on.
CLEAR
m = "1 +"
? "vor"
? &m
s = "&s"
? &s
c = "USE kunden"
&c
* An assignment as a statement macro is a command too, not a comparison
* whose value is dropped; a call run for its effect is fine.
x = 1
c = "x = 5"
ON ERROR DO meldung
&c
ON ERROR
c = "nop()"
&c
? x
? "nach den Fehlern"

FUNCTION nop
RETURN .T.

PROCEDURE meldung
? "Fehler gemeldet"
