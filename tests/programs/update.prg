* UPDATE ON key FROM alias REPLACE field WITH expression [, ...] [RANDOM]:
* the ordered walk of both tables, RANDOM through the controlling index,
* the indexes kept current, and the errors 94 and 95.
USE kunden
COPY TO zu FIELDS nr, betrag FOR ort = "Kiel"
COPY TO zn FIELDS name, nr FOR nr > 35
SELECT 2
USE zu
REPLACE ALL betrag WITH 1
APPEND BLANK
REPLACE nr WITH 20, betrag WITH 2
APPEND BLANK
REPLACE nr WITH 99, betrag WITH 5
* zu: 10 1, 20 1, 20 2, 99 5; both tables in the order of nr.
SELECT 1
USE kunden INDEX knr, kname
UPDATE ON nr FROM zu REPLACE betrag WITH betrag + zu->betrag, aktiv WITH .F.
? "ordered:"
DO show
* zn: Schulz, Krause, Meister with nr + 100, and a name kunden lacks.
SELECT 2
USE zn
REPLACE ALL nr WITH nr + 100
APPEND BLANK
REPLACE name WITH "Niemand", nr WITH 7
SELECT 1
SET ORDER TO 2
UPDATE ON name FROM zn RANDOM REPLACE nr WITH zn->nr
? "random:"
DO show
SET ORDER TO 1
SEEK 150
? "seek 150:", FOUND(), TRIM(name)
SEEK 50
?? " seek 50:", FOUND()
ON ERROR DO handler
? "errors:"
UPDATE ON ort FROM zn REPLACE nr WITH 1
UPDATE ON nr FROM kunden REPLACE nr WITH 1
UPDATE ON name FROM nirgends REPLACE nr WITH 1
COPY STRUCTURE EXTENDED TO st
SELECT 3
USE st
REPLACE field_type WITH "C" FOR TRIM(field_name) = "NR"
USE
CREATE zc FROM st
USE zc
SELECT 1
UPDATE ON nr FROM zc REPLACE nr WITH 1
CLOSE ALL

PROCEDURE show
GO TOP
DO WHILE .NOT. EOF()
   ? STR(nr, 4), TRIM(name), betrag, aktiv
   SKIP
ENDDO

PROCEDURE handler
?? " " + LTRIM(STR(ERROR()))
