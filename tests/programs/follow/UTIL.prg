* A procedure file: no top-level code.
FUNCTION Twice
PARAMETERS n
RETURN n * 2

FUNCTION Thrice
PARAMETERS n
RETURN n * 3
