* KOPF - Briefkopf
PARAMETERS cTitel
CLEAR
? "Eisenwaren Huber, Hauptstr. 12"
? cTitel
?
RETURN
