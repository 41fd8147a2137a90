* Holds an advise link on the server's NAME with NAME as its receiving
* variable and a notify routine; then its partner disappears.
PUBLIC name, noted
name = ""
noted = 0
TALK "VELMAR", "Kunden"
READDDE name DO noted BEFORE
? "watcher:", CONTACT(), AUTODATA("NAME")
h = FCREATE("linked")
DO WHILE name == ""
ENDDO
? "advised:", name, noted
DO WHILE .NOT. FILE("gone")
ENDDO
? "after the server went:", REQUEST("NAME") == "", CONTACT()
TERMINATE

PROCEDURE noted
noted = noted + 1
RETURN
