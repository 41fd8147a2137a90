* ETIKETT - Adressetiketten, zwei nebeneinander. Der Editor hat lange Zeilen
mit weichen Zeilenumbruechen umbrochen, einmal ohne Zeilenvorschub.
SET TALK OFF
CLEAR
DECLARE aName[5], aStrasse[5], aOrt[5]
PUBLIC nLaengste
STORE 0 TO nAdressen, nLaengste
DO Adresse WITH "Herrn Dr. Friedrich Müller-Lüdenscheid", "Bahnhofstraße 7", "
D-8000 München 2"
DO Adresse WITH "Frau Käthe Groß", "Am Weiher 3", "4000 Düsseldorf"
DO Adresse WITH "Firma Bäckerei Schön & Söhne", "Marktplatz 1 (Hinterhof, Eingang neben der Apo
theke)", "7000 Stuttgart 1"
nEtiketten
Zeile = 1
FOR i = 1 TO nAdressen STEP 2
   DO Etikett WITH i, 2
   * .AND. wertet beide Seiten aus: das zweite Etikett erst nach der Zaehlung pruefen
   IF i + 1 <= nAdressen
      IF LEN(aName[i + 1]) > 0 .AND. nEtikettenZeile + 4 < 2
4
         DO Etikett WITH i + 1, 38
      ENDIF
   ENDIF
   nEtikettenZeile = nEtikettenZeile + 6
NEXT
@ nEtikettenZeile, 2 SAY LTRIM(STR(nAdressen)) + " Etiketten, längste Zeile " + LTRIM(STR(nLaeng
ste)) + " Zeichen"
RETURN

PROCEDURE Adresse
PARAMETERS cName, cStrasse, cOrt
nAdressen = nAdressen + 1
aName[nAdressen] = cName
aStrasse[nAdressen] = cStrasse
aOrt[nAdressen] = cOrt
RETURN

* Ein Etikett ist 32 Zeichen breit; was laenger ist, wird abgeschnitten
PROCEDURE Etikett
PARAMETERS n, nSpalte
nLaengste = MAX(nLaengste, MAX(LEN(aName[n]), MAX(LEN(aStrasse[n]), LEN(aOrt[n]))))
@ nEtikettenZeile, nSpalte SAY "+" + REPLICATE("-", 32) + "+"
@ nEtikettenZeile + 1, nSpalte SAY "|" + LEFT(aName[n] + SPACE(32), 32) + "|"
@ nEtikettenZeile + 2, nSpalte SAY "|" + LEFT(aStrasse[n] + SPACE(32), 32) + "|"
@ nEtikettenZeile + 3, nSpalte SAY "|" + LEFT(aOrt[n] + SPACE(32), 32) + "|"
@ nEtikettenZeile + 4, nSpalte SAY "+" + REPLICATE("-", 32) + "+"
RETURN
Reste des Editors, die nach dem Dateiende stehen: IF ohne ENDIF
