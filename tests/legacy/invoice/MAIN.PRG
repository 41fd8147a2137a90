* RECHNUNG - Rechnung mit den Funktionen aus RECHNEN.PRG
SET TALK OFF
SET PROCEDURE TO Rechnen
SET DECIMALS TO 2
DO Kopf WITH "Rechnung Nr. 4711"
nPos = 0
nNetto = 0
Posten("Gartenschlauch 20 m", 2, 24.90)
Posten("Schlauchkupplung", 4, 3.15)
Posten("Rasensprenger", 1, 39.00)
? REPLICATE("-", 44)
Zeile("Netto", nNetto)
nSteuer = MwSt(nNetto)
Zeile("MwSt 14 %", nSteuer)
nBrutto = Runden(nNetto + nSteuer)
Zeile("Brutto (gerundet)", nBrutto)
Zeile("Bei Zahlung in 10 Tagen", Skonto(nBrutto))
Zeile("Bei Zahlung in 14 Tagen", Skonto(nBrutto, 3, 14))
Zeile("Verzugszins 1 Jahr 8 %", Zins(nBrutto, 8) - nBrutto)
Zeile("Verzugszins 2 Jahre 8 %", Zins(nBrutto, 8, 2) - nBrutto)
Zeile("Rabattiert, 7 % MwSt", MwSt(nNetto, 7, 10))
DO Fuss.PRG
