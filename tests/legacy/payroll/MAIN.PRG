* LOHN - Lohnabrechnung; jedes Programm ist eine eigene Overlay-Datei
SET TALK OFF
PUBLIC cFirma, nMonat
cFirma = "Metallbau Kern KG"
nMonat = 3
nSumme = -1
DECLARE aName[3], aStunden[3], aSatz[3]
aName[1] = "Berger"
aName[2] = "Ostermann"
aName[3] = "Yilmaz"
aStunden[1] = 168
aStunden[2] = 152
aStunden[3] = 174
aSatz[1] = 14.50
aSatz[2] = 17.20
aSatz[3] = 13.80
CLEAR
DO LohnList
? "Zurueck im Hauptprogramm, nSumme ist", nSumme
* Ein alter Fehler: nGesamt war PRIVATE in LOHNLIST und ist nun freigegeben
? "Gesamt:", nGesamt
RETURN
