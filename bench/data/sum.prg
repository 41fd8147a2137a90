* Sums the amounts of the records after 1 January 2005, in record order.
USE recs
d = CTOD("01/01/2005")
SUM AMOUNT FOR DAY > d TO total
? STR(total, 15, 2)
USE
