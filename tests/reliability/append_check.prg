* After the killed run: every record reads back as written, and the rebuilt
* index holds one key per record that leads to it.
USE kunden INDEX kname
n = RECCOUNT()
REINDEX
bad = 0
i = 1
DO WHILE i <= n
   GO i
   k = name
   IF i > 6 .AND. (k <> "N" + STR(i - 6, 9) .OR. betrag <> (i - 6) / 100)
      bad = bad + 1
   ENDIF
   SEEK k
   IF .NOT. FOUND() .OR. RECNO() <> i
      bad = bad + 1
   ENDIF
   i = i + 1
ENDDO
keys = 0
GO TOP
DO WHILE .NOT. EOF()
   keys = keys + 1
   SKIP
ENDDO
? "count " + LTRIM(STR(n))
? "keys " + LTRIM(STR(keys))
? "bad " + LTRIM(STR(bad))
* One more record: the header is written with every record counted.
APPEND BLANK
REPLACE name WITH "Z"
USE
