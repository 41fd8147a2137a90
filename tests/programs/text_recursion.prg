* Texts across user-function calls: each call level takes its temporary
* texts from buffers of its own, so a recursive text function is not
* limited by how many texts its callers still hold, and a caller's text
* outlasts a function that takes many.
CLEAR
? initials("Velmar Runtime Buchhaltung Lager Kasse Personal Einkauf Verkauf Mahnwesen Archiv")
? UPPER("links ") + many(20) + LOWER(" RECHTS")
QUIT

* The first letter of every word: a call per word, each holding one letter.
FUNCTION initials
PARAMETERS s
p = AT(" ", s)
IF p = 0
   RETURN LEFT(s, 1)
ENDIF
RETURN LEFT(s, 1) + initials(SUBSTR(s, p + 1))

* n temporary texts taken and dropped, then a short text.
FUNCTION many
PARAMETERS n
t = ""
i = 0
DO WHILE i < n
   t = LEFT(t + STR(i, 1), 3)
   i = i + 1
ENDDO
RETURN "[" + t + "]"
