* The event wait: while event-mask bit 0x01 is set the main window's Close
* command is a close request that ends WAIT without a key (WAIT TO stores a
* blank); without it the user is asked, and No goes on waiting. A minimised
* main window (RELEASE WINDOW CONSOLE) comes back with SHOW WINDOW CONSOLE.
CLEAR
SET EVENTMASK TO 31
WAIT "Schliessen: " TO k
? "[" + k + "]"
SET EVENTMASK TO 30
WAIT "Taste: " TO k
? "[" + k + "]"
RELEASE WINDOW CONSOLE
SHOW WINDOW CONSOLE
? "wieder da"
