* A menu bar in the terminal: picked with Alt+letter and the arrows, with F10
* and Enter, and with the mouse; Esc ends the run.
CLEAR
SET EVENTMASK TO 3
DEFINE PAD "@Datei" ITEMS "Öffnen;Speichern;;Ende"
DEFINE PAD "Info"
DEFINE MENU "Bar" PADS "@Datei", "Info"
SET MENU TO "Bar"
@ 2, 5 SAY "Menütest"
DO WHILE .T.
   WAIT "" TO k
   IF k = CHR(27)
      EXIT
   ENDIF
   @ 4, 5 SAY "Gewählt: " + STR(HMENU(), 1) + "," + STR(VMENU(), 1) + " [" + k + "]"
ENDDO
