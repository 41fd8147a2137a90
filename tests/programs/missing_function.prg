* A built-in function without a routine names itself in error 44; Ignore goes
* on with the next statement.
CLEAR
? "vorher"
? GETSTRUCT(1, 2, 3)
? "nachher"
