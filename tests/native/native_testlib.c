/* The shared library the native call tests load: one routine per argument
   form and result kind, and a call counter that shows whether a call was
   made at all. */
#include <ctype.h>
#include <stddef.h>
#include <string.h>

static int calls;

int vt_calls(void) {
    return calls;
}

/* Integer and Logical arguments arrive as 16-bit words. */
short vt_add_words(short a, short b) {
    ++calls;
    return (short)(a + b);
}
int vt_logical(short flag) {
    ++calls;
    return flag ? 7 : 3;
}

/* A Date arrives as its 32-bit day number, a Numeric as a double. */
int vt_day_plus(int day, short n) {
    ++calls;
    return day + n;
}
double vt_scale(double x, short k) {
    ++calls;
    return x * k;
}

/* A text: its own copy, which the routine may change and return. */
char* vt_upper(char* s) {
    ++calls;
    for (char* p = s; *p; ++p) *p = (char)toupper((unsigned char)*p);
    return s;
}
const char* vt_null(void) {
    ++calls;
    return NULL;
}
const char* vt_constant(void) {
    ++calls;
    return "from the library";
}

/* References: a variable's text and a variable's value. */
int vt_fill(char* buffer, short size) {
    static const char text[] = "filled";
    ++calls;
    size_t n = strlen(text) < (size_t)size ? strlen(text) : (size_t)size;
    memcpy(buffer, text, n);
    return (int)n;
}
int vt_bump_double(double* p) {
    ++calls;
    *p += 1.0;
    return 1;
}
int vt_bump_word(short* p) {
    ++calls;
    *p += 1;
    return 1;
}

/* More than 16 bits: the Integer result is the low half. */
int vt_big(void) {
    ++calls;
    return 100000;
}
int vt_negative(void) {
    ++calls;
    return -5;
}

/* The most arguments a DLL function passes. */
int vt_sum20(short a1, short a2, short a3, short a4, short a5, short a6, short a7, short a8,
             short a9, short a10, short a11, short a12, short a13, short a14, short a15, short a16,
             short a17, short a18, short a19, short a20) {
    ++calls;
    return a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 + a16 +
           a17 + a18 + a19 + a20;
}

/* Mixed forms in one call: word, double, pointer, long. */
double vt_mixed(short w, double d, const char* s, int l) {
    ++calls;
    return w + d + (double)strlen(s) + l;
}

/* The caller-cleared convention's exported name, beside the plain one. */
int _vt_convention(void) {
    ++calls;
    return 1;
}
int vt_convention(void) {
    ++calls;
    return 2;
}
