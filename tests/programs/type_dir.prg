* TYPE lists a DOS text file (tabs expanded, lines cut at 99 characters,
* the last line without a line end too); DIR lists the names matching a
* skeleton in columns of 17 characters. A missing file is the DOS error.
CLEAR
TYPE notiz.txt
DIR *.dbf
DIR k*.*
?
TYPE fehlt.txt
