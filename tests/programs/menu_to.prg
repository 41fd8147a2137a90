* The light-bar menu: the start from the variable (out of range: the first),
* wrapping arrows, Home/End, a letter moving to the first prompt that starts
* with it, Enter, Esc (0), clicks, the message line and a Numeric variable.
CLEAR
SET MESSAGE TO 24
wahl = 4
FOR runde = 1 TO 5
   @ 1, 2 PROMPT "Anlegen" MESSAGE "Neuen Satz anlegen"
   @ 2, 2 PROMPT "Suchen"
   @ 3, 2 PROMPT "Sortieren" MESSAGE "Nach Namen"
   MENU TO wahl
   @ 4 + runde, 0 SAY "Runde " + STR(runde, 1) + ": " + STR(wahl, 2) + " " + TYPE("wahl")
NEXT
wahl = 2
@ 1, 40 PROMPT "Ja"
@ 2, 40 PROMPT "Nein"
MENU TO wahl
@ 11, 0 SAY "Nummer: " + STR(wahl, 2) + " " + TYPE("wahl")
MENU TO wahl
