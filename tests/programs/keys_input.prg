* WAIT, ACCEPT and INPUT with their prompts and targets, the field editor's
* keys, KEYBOARD typing ahead, CLEAR TYPEAHEAD, and ON KEY / ON ESCAPE
* procedures running on their keys instead of delivering them.
CLEAR
WAIT "Taste? " TO k
? "WAIT TO:", k, LEN(k)
WAIT "F1? " TO k
? "Code:", ASC(k)
ACCEPT "Name: " TO name
? "[" + name + "]"
INPUT "Zahl: " TO n
? n + 1
INPUT "Ja? " TO l
? l
INPUT "Datum: " TO d
? d + 1
INPUT "Text: " TO t
? t
KEYBOARD "abc"
ACCEPT "Vorgabe: " TO v
? v
KEYBOARD "xyz"
CLEAR TYPEAHEAD
ACCEPT "Leer: " TO e
? LEN(e)
ON KEY F2 DO hilfe
ON ESCAPE DO flucht
WAIT "F2 und Esc, dann q: " TO k
? k
ON KEY F2
WAIT "F2 nochmal: " TO k
? ASC(k)
RETURN

PROCEDURE hilfe
@ 20, 0 SAY "Hilfe!"
RETURN

PROCEDURE flucht
@ 21, 0 SAY "Flucht!"
RETURN
