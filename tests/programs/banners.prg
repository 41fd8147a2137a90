* Scrolling banners move on while the event wait is idle: a one-row banner
* from the right, a taller one from below; reversed corners reverse the
* direction. RELEASE BANNERS shows the cells under them again.
CLEAR
@ 1, 0 SAY "unter dem Band"
DEFINE BANNER "Hallo;Welt" FROM 1, 2 TO 1, 21
DEFINE BANNER "\3oben; leer;unten" FROM 5, 30 TO 9, 40
DEFINE BANNER "links" FROM 12, 30 TO 12, 10
SET POINTER TO 2
WAIT "" TO k
WAIT "" TO k
RELEASE BANNERS
WAIT "" TO k
DEFINE BANNER "x;;y" FROM 1, 1 TO 1, 5
DEFINE BANNER "x;" FROM 1, 1 TO 1, 5
DEFINE BANNER "\20x" FROM 1, 1 TO 1, 5
? "weiter"
