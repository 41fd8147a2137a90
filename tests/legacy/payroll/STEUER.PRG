* STEUER - Abzug nach Stufen; das Ergebnis geht ueber den Parameter zurueck
PARAMETERS nBetrag, nAbzug
PRIVATE cStufe
cStufe = IIF(nBetrag > 2500, "HOCH", "NORMAL")
DO CASE
   CASE cStufe == "HOCH"
      nAbzug = ROUND(nBetrag * 0.22, 2)
   OTHERWISE
      nAbzug = ROUND(nBetrag * 0.18, 2)
ENDCASE
RETURN
