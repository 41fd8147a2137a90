* After the killed run: every record reads back as written.
USE kunden
n = RECCOUNT()
bad = 0
i = 7
DO WHILE i <= n
   GO i
   IF name <> "N" + STR(i - 6, 9) .OR. betrag <> (i - 6) / 100
      bad = bad + 1
   ENDIF
   i = i + 1
ENDDO
walked = 0
GO TOP
DO WHILE .NOT. EOF()
   walked = walked + 1
   SKIP
ENDDO
? "count " + LTRIM(STR(n))
? "walked " + LTRIM(STR(walked))
? "bad " + LTRIM(STR(bad))
* One more record: the header is written with every record counted.
APPEND BLANK
REPLACE name WITH "Z"
USE
