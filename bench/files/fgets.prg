* Every line of big.txt through FGETS; the count goes to count.txt.
h = FOPEN("big.txt", 0)
line = SPACE(250)
n = 0
DO WHILE FGETS(line, 250, h) > 0
    n = n + 1
ENDDO
FCLOSE(h)
MEMOWRIT("count.txt", LTRIM(STR(n, 10)))
