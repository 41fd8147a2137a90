* Menu bars: mnemonics from "@" or the first free letter, ids by position
* (separators counted), a pad without items as a command, greyed and
* conditional items, guards, appended and deleted items, release and removal.
CLEAR
SET EVENTMASK TO 3
DEFINE PAD "@Datei" ITEMS "Öffnen;Speichern\tStrg+S;;Ende"
DEFINE PAD "Drucken" ITEMS "Seite;Alles"
DEFINE PAD "Info"
DEFINE MENU "Haupt" PADS "@Datei", "Drucken", "Info"
SET MENU TO "Haupt"
erlaubt = .F.
ENABLE MENU 2 ITEM 1 FOR erlaubt
ENABLE MENU 1 ITEM 2 VALID .F.
ENABLE MENU 1 ITEM 2 VALID erlaubt
DISABLE MENU 1 ITEM 1
ENABLE MENU 1 ITEM 4 MARK
FOR n = 1 TO 6
   IF n = 5
      erlaubt = .T.
      APPEND MENU 2 PROMPT "Neu"
      DELETE MENU 1 ITEM 1
   ENDIF
   WAIT "" TO k
   @ n + 1, 0 SAY STR(n, 1) + ": " + STR(HMENU(), 2) + STR(VMENU(), 3) + " [" + k + "]"
NEXT
RELEASE MENU "Haupt"
@ 8, 0 SAY "frei"
WAIT "" TO k
DEFINE PAD "x"
SET MENU TO "fehlt"
