* Array elements read and stored in loops, one and two dimensions: the hot
* loop's element reads and in-place stores must select the same element as
* every other statement, and leave type changes, whole-number subscripts and
* bounds to the general rules.
CLEAR
DECLARE a[5], b[3, 4]
FOR i = 1 TO 5
   a[i] = i * 10
NEXT
FOR r = 1 TO 3
   FOR c = 1 TO 4
      b[r, c] = r * 100 + c
   NEXT
NEXT
FOR r = 1 TO 3
   FOR c = 1 TO 4
      b[r, c] = b[r, c] + a[c]
   NEXT
NEXT
? b[1, 1], b[2, 3], b[3, 4], a[5]
s = 0
FOR r = 1 TO 3
   FOR c = 1 TO 4
      s = s + b[r, c] * c
   NEXT
NEXT
? s
* A numeric subscript that is a whole number, then one that is not.
k = 2.0
? a[k], b[k, k + 1]
k = 2.6
? a[k]
* Another type goes through the general store, then stays in place.
a[3] = "drei"
? a[3]
a[3] = .T.
a[3] = .F.
? a[3]
a[4] = {01/02/2003}
a[4] = a[4] + 1
? a[4]
* Outside the bounds and with the wrong count of subscripts.
ON ERROR DO fehler
? a[6]
? b[2]
b[4, 1] = 1
? "ende"

PROCEDURE fehler
? "Fehler", ERROR()
RETURN
