* Errors of the menu statements, each counted by the handler: a 21st
* definition (90), a bar naming an undefined pad (91), activating an unknown
* name (91), a pad number below 1 (91), a condition without an item (91), an
* enable condition neither Logical nor Character (5) or with another letter
* (104), a 33rd prompt (125), MENU TO without prompts (91) and with a
* variable that is no number (93); a text holding a number will do.
* Releasing an unknown name is silent.
CLEAR
fehler = ""
ON ERROR DO handler
w = 1
MENU TO w
FOR i = 1 TO 21
   DEFINE PAD "P" + LTRIM(STR(i))
NEXT
RELEASE PAD "P1"
DEFINE MENU "Bar" PADS "P2", "fehlt"
RELEASE MENU "Bar"
RELEASE MENU "unbekannt"
DEFINE MENU "Bar" PADS "P3", "P4"
SET MENU TO "nichts"
ENABLE MENU 0
ENABLE MENU 1 ITEM 0 VALID .T.
ENABLE MENU 1 ITEM 1 FOR 5 > 3 .AND. LEN("x") = 1
x = 7
ENABLE MENU 1 ITEM 1 FOR x
c = "z"
ENABLE MENU 1 ITEM 1 FOR c
c = "b"
ENABLE MENU 1 ITEM 1 FOR c
FOR i = 1 TO 33
   @ 24, i PROMPT CHR(64 + i)
NEXT
w = "a"
MENU TO w
* The prompts are still pending: the last one is taken, then they are gone.
w = 32
KEYBOARD CHR(13)
MENU TO w
v = "2"
@ 20, 0 PROMPT "eins"
@ 21, 0 PROMPT "zwei"
KEYBOARD CHR(13)
MENU TO v
@ 22, 0 SAY "w: " + STR(w, 2) + " v: " + STR(v, 2) + " " + TYPE("v")
@ 10, 0 SAY "Fehler:" + fehler

PROCEDURE handler
fehler = fehler + " " + LTRIM(STR(ERROR()))
