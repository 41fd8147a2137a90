* A library name config.dat maps to libc, a routine of the C library by its
* own name, a stand-in's message box, an external routine and a buffer.
EXTERNAL strlen(s) AS INTEGER FROM CLIB.DLL
CLEAR
? DLLLONG("abcdef", "strlen", "CLIB.DLL"), strlen("abc")
? DLLINTEGER(0, "Gespeichert", "Hinweis", 0, "MessageBox", "USER")
b = SPACE(4)
? PUTINT(b, 513, 1), GETINT(b, 1), GETINT(b, 2)
? DLLINTEGER("x", "nosuch", "CLIB.DLL")
