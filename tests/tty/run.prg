* RUN on the terminal: the command gets the terminal as the shell had it,
* and the console is drawn again when it ends.
CLEAR
@ 2, 5 SAY "Vor dem Befehl"
WAIT "Taste: "
RUN stty -g > during; printf 'im Befehl\n'; read x
@ 3, 5 SAY "nach dem Befehl"
WAIT "Taste: "
