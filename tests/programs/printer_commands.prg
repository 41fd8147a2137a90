* Ports routed to commands in config.dat: the output reaches the command
* when the printer closes; a command that fails leaves it in LPTn.PRN.
SET PRINT ON
? "an den Befehl"
SET PRINT OFF
TYPE LP.OUT
SET PRINTER TO LPT2
SET PRINT ON
? "bleibt in der Datei"
SET PRINT OFF
? "weiter nach dem Fehler"
TYPE LPT2.PRN
* Nothing printed, nothing sent: no file is left.
SET PRINT ON
SET PRINT OFF
? FILE("LPT2_1.PRN")
