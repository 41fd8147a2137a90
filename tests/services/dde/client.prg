* Talks to the server: memory variables, fields, commands, a flood of
* advise links; then it ends the server.
? "no partner:", CONTACT(), ISDDE(), REQUEST("greeting") == ""
TALK "NOSUCHAPP", "Memory"
? "unknown application:", CONTACT(), ISDDE()
TERMINATE
TALK "VELMAR", "Memory"
? "memory:", CONTACT(), REQUEST("greeting"), REQUEST("amount")
? "poke:", SENDDATA("greeting", "Hallo"), REQUEST("GREETING")
? "no such item:", REQUEST("nothing") == "", SENDDATA("nothing", "x")
? "memory advise:", AUTODATA("greeting")
TERMINATE
TALK "VELMAR", "System"
? "system:", REQUEST("Topics"), REQUEST("Formats"), SENDDATA("Topics", "x")
TERMINATE
TALK "VELMAR", "Kunden"
? "fields:", REQUEST("NAME"), REQUEST("NAME[SKIP]"), REQUEST("NR"), REQUEST("AKTIV")
? "poke field:", SENDDATA("NAME", "Zander"), REQUEST("NAME"), SENDDATA("SEIT", "kein Datum")
EXECUTE "GO TOP"
? "go top:", REQUEST("NAME")
? "locate:", REQUEST("ORT[LOCATE.FOR.NR=50]"), REQUEST("NAME[CONTINUE]") == ""
? "at the end:", REQUEST("NAME[GO.BOTTOM]"), REQUEST("NAME[SKIP]") == ""
* Every record of the server's table but its conversation takes a link.
n = 0
DO WHILE AUTODATA("NAME") .AND. n < 30
    n = n + 1
ENDDO
? "links:", n, REQUEST("NR[GO.1]")
TERMINATE
TALK "VELMAR", "Kunden"
? "links freed:", AUTODATA("ORT"), STOPDATA("ORT"), STOPDATA("ORT")
TERMINATE
TALK "VELMAR", "Memory"
? "end:", SENDDATA("greeting", "Ende")
TERMINATE
? "closed:", CONTACT(), ISDDE()
