* A resize of the display sizes the main console; with event-mask bit 0x40
* it ends the event wait as kind 13.
CLEAR
? WROW(), WCOL()
SET EVENTMASK TO 94
WAIT "" TO k
? EVENT(), WROW(), WCOL()
WAIT "" TO k
? EVENT(), WROW(), WCOL()
