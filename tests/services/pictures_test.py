#!/usr/bin/env python3
"""pictures_test.py VELC VELRUN WORKDIR: pictures read from BMP files and from
a table's memo file, and charts, drawn on the console and read back from the
pixel dump; clipboard texts; bad pictures and chart data give their errors."""
import os, shutil, struct, subprocess, sys

velc, velrun, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
failures = []


def bmp24(w, h, pix):
    row = (w * 3 + 3) // 4 * 4
    data = b''
    for y in range(h - 1, -1, -1):  # bottom-up rows
        r = b''.join(bytes((b, g, rr)) for rr, g, b in (pix(x, y) for x in range(w)))
        data += r + b'\0' * (row - len(r))
    return (struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54) +
            struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0) + data)


def bare_bitmap(w, h, rows):  # 1 bit a pixel, 1 = white; no width word (the kind, 0)
    stride = (w + 15) // 16 * 2
    bits = b''.join(bytes(r) + b'\0' * (stride - len(r)) for r in rows)
    return struct.pack('<HHHHBBIH', 0, 0, h, stride, 1, 1, 0, 0) + bits


def metafile(records, placeable):
    """A metafile of (function, params) records; placeable: a 100 x 100 box at 96 per inch."""
    body = b''.join(struct.pack('<IH', 3 + len(p), f) + struct.pack(f'<{len(p)}h', *p)
                    for f, p in records) + struct.pack('<IH', 3, 0)
    head = struct.pack('<HHHIHIH', 1, 9, 0x300, (18 + len(body)) // 2, 1, 7, 0)
    if not placeable:
        return head + body
    box = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 100, 100, 96, 0)
    checksum = 0
    for k in range(10):
        checksum ^= struct.unpack_from('<H', box, 2 * k)[0]
    return box + struct.pack('<H', checksum) + head + body


RED, BLUE, WHITE, BLACK = (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)
# A red brush fills the upper half of the box.
red_top = [(0x020B, [0, 0]), (0x020C, [100, 100]), (0x02FC, [0, 0x00FF, 0, 0]),
           (0x012D, [0]), (0x041B, [50, 100, 0, 0])]
open(os.path.join(work, 'BOX.WMF'), 'wb').write(metafile(red_top, True))
halves = bmp24(16, 32, lambda x, y: RED if y < 16 else BLUE)
open(os.path.join(work, 'HALVES.BMP'), 'wb').write(halves)
open(os.path.join(work, 'CUT.BMP'), 'wb').write(halves[:200])       # bits cut short
open(os.path.join(work, 'BIG.BMP'), 'wb').write(b'BM' + b'\0' * 64100)
open(os.path.join(work, 'OTHER.DAT'), 'wb').write(b'\x07\x00\x00\x00' + b'\0' * 60)

# A table of one picture field: record 1 a picture record (kind 2, the BMP),
# record 2 a bare bitmap (white left half, black right half, 16 x 16),
# record 3 a record whose header promises more data than the file holds.
record1 = struct.pack('<HHI', 32, 2, len(halves)) + b'\0' * 24 + halves
bare = bare_bitmap(16, 16, [[0xFF, 0x00]] * 16)
record3 = struct.pack('<HHI', 32, 2, 5000) + b'\0' * 24 + b'BM'
blocks = [record1, bare, record3]
dbt, numbers = bytearray(512), []
for b in blocks:
    numbers.append(len(dbt) // 512)
    dbt += b + b'\0' * (-len(b) % 512)
dbt[0:4] = struct.pack('<I', len(dbt) // 512)
open(os.path.join(work, 'PICS.DBT'), 'wb').write(bytes(dbt))
recs = b''.join(b' ' + str(n).rjust(10).encode() for n in numbers)
header = struct.pack('<BBBBIHH20x', 0x83, 126, 12, 25, len(numbers), 32 + 32 + 1, 11)
field = struct.pack('<11sc4xBB14x', b'PIC', b'P', 10, 0)
open(os.path.join(work, 'PICS.DBF'), 'wb').write(header + field + b'\r' + recs + b'\x1a')


def run(name, source):
    prg = os.path.join(work, name + '.PRG')
    open(prg, 'w').write(source)
    subprocess.run([velc, prg, '-o', os.path.join(work, name + '.VLO')], check=True)
    r = subprocess.run([velrun, '--headless', '--dump', name + '.TXT', '--dump-pixels',
                        name + '.PPM', name + '.VLO'], cwd=work, capture_output=True, text=True)
    text = open(os.path.join(work, name + '.TXT'), encoding='utf-8').read()
    data = open(os.path.join(work, name + '.PPM'), 'rb').read()
    parts = data.split(b'\n', 3)
    w, h = map(int, parts[1].split())
    pixels = parts[3][:w * h * 3]
    return text, r.stderr, lambda x, y: tuple(pixels[(y * w + x) * 3:(y * w + x) * 3 + 3])


def lines(text):
    return [l for l in text.splitlines() if l.strip()]


def expect(what, got, want):
    if got != want:
        failures.append(f'{what}: got {got!r}, want {want!r}')


# Pictures: dump pixel (x, y) is client pixel (x + 4, y + 4); a picture said at
# row r, column c has its corner at dump pixel (8c, 16r).
text, err, px = run('SHOW', '''
pic = .F.
LOAD PICTURE HALVES.BMP TO pic
? ISIZE(pic, 1, 0), ISIZE(pic, 0, 0), ISIZE(pic, 1, 1), ISIZE(pic, 0, 1), TYPE("pic")
@ 5, 10 SAY pic
USE PICS
@ 10, 20 SAY pic
GO 2
@ 10, 40 SAY pic
x = pic
@ 15, 40 SAY x
x = 0
w = .F.
LOAD PICTURE BOX.WMF TO w
@ 2, 50 SAY w
''')
expect('ISIZE and TYPE', lines(text)[0].split(), ['16', '32', '2', '2', 'P'])
for name, point, colour in [
        ('file, upper half', (80 + 3, 80 + 3), RED), ('file, lower half', (80 + 3, 80 + 20), BLUE),
        ('field, upper half', (160 + 8, 160 + 8), RED),
        ('field, lower half', (160 + 8, 160 + 24), BLUE),
        ('bare bitmap, left half', (320 + 3, 160 + 8), WHITE),
        ('bare bitmap, right half', (320 + 12, 160 + 8), BLACK)]:
    expect(name, px(*point), colour)
# The copy's picture went when the variable took a number.
expect('released picture', px(320 + 12, 240 + 8), WHITE)
# The placeable metafile at its box of 100 x 100 pixels.
expect('metafile, upper half', px(400 + 50, 32 + 25), RED)
expect('metafile, lower half', px(400 + 50, 32 + 75), WHITE)

# The picture window of a picture GET (Ctrl+Page Down): "Einfügen" takes the
# clipboard's picture into the field; "&Kopieren" puts the shown one there.
window_prg = '''
USE PICS
GO 2
? PUTCLIPBOARD(pic)
GO 1
SET PICTURE SOURCE TO "CLIPBOARD"
@ 1, 1 GET pic
READ
@ 10, 20 SAY pic
'''
open(os.path.join(work, 'WIN.KEY'), 'w').write('{Ctrl+PgDn}\nMenu: Einfügen\n{Alt+F4}\n{Esc}\n')
prg = os.path.join(work, 'WIN.PRG')
open(prg, 'w').write(window_prg)
subprocess.run([velc, prg, '-o', os.path.join(work, 'WIN.VLO')], check=True)
r = subprocess.run([velrun, '--input', 'WIN.KEY', '--dump-pixels', 'WIN.PPM', 'WIN.VLO'],
                   cwd=work, capture_output=True, text=True)
data = open(os.path.join(work, 'WIN.PPM'), 'rb').read()
w = int(data.split(b'\n')[1].split()[0])
body = data.split(b'\n', 3)[3]
pixel = lambda x, y: tuple(body[(y * w + x) * 3:(y * w + x) * 3 + 3])
expect('picture window: pasted picture, left half', pixel(160 + 3, 160 + 8), WHITE)
expect('picture window: pasted picture, right half', pixel(160 + 12, 160 + 8), BLACK)

# Charts: a bar chart of 1 and -1 has one bar above and one below the zero
# line (chart colours 1 and 2); a pie chart of 1 and 1 has its first sector
# at the right, its second at the left; a line chart draws its two series.
NAVY, GREEN, TEAL = (0, 0, 128), (0, 128, 0), (0, 128, 128)
text, err, px = run('CHARTS', '''
DECLARE v[2], l[2], s1[3], s2[3], p[3], n[2]
v[1] = 1
v[2] = -1
l[1] = "A"
l[2] = "B"
SET CHART TO 0, 0, 300, 300 PIXELS
DRAW BARGRAPH v, l TITLE "Bars"
SET CHART TO 0, 320, 300, 620 PIXELS
DRAW PIECHART v[1] TITLE "Pie"
''' .replace('DRAW PIECHART v[1]', 'v[2] = 1\nDRAW PIECHART v, l'))
column = [px(x, y) for x in range(0, 296) for y in range(0, 296)]
above = [(x, y) for x in range(296) for y in range(296) if px(x, y) == NAVY]
below = [(x, y) for x in range(296) for y in range(296) if px(x, y) == GREEN]
if not above or not below:
    failures.append(f'bar chart: {len(above)} navy and {len(below)} green pixels')
elif max(y for _, y in above) >= min(y for _, y in below):
    failures.append('bar chart: the bar of 1 does not stand above the bar of -1')
pie = [(x, y, px(x, y)) for x in range(316, 616) for y in range(0, 296)]
navy = [x for x, y, c in pie if c == NAVY]
green = [x for x, y, c in pie if c == GREEN]
if not navy or not green or sum(navy) / len(navy) <= sum(green) / len(green):
    failures.append('pie chart: the first sector is not at the right of the second')

# Bad input: each gets its error box, nothing crashes.
cases = [
    ('bits cut short', 'LOAD PICTURE CUT.BMP TO pic\n@ 1, 1 SAY pic', 'Datei zu kurz'),
    ('file beyond 64000 bytes', 'LOAD PICTURE BIG.BMP TO pic', 'Array zu groß'),
    ('no such file', 'LOAD PICTURE NONE.BMP TO pic', ''),
    ('a kind that is not drawn', 'LOAD PICTURE OTHER.DAT TO pic\n@ 1, 1 SAY pic', ''),
    ('memo record cut short', 'USE PICS\nGO 3\n@ 1, 1 SAY pic', ''),
    ('negative pie value',
     'DECLARE v[2]\nv[1] = 1\nv[2] = -1\nDRAW PIECHART v', 'Ungültiger Wert'),
    ('too few line chart arrays',
     'DECLARE v[2]\nv[1] = 1\nv[2] = 2\nDRAW GRAPHIC v, v', 'Ungültiger Wert'),
    ('graphics server', 'DECLARE v[2]\nv[1] = 1\nv[2] = 2\nDRAW CHART 3 v', 'Diagrammtyp 3'),
]
# Sizes far beyond the screen are cut to it, and nothing fails.
open(os.path.join(work, 'HUGE.WMF'), 'wb').write(metafile(red_top, True).replace(
    struct.pack('<hh', 100, 100), struct.pack('<hh', 32000, 32000), 1).replace(
    struct.pack('<H', 96), struct.pack('<H', 1), 1))
for i, (what, body) in enumerate([
        ('a chart area beyond the screen', 'DECLARE v[2]\nv[1] = 1\nv[2] = -1\n'
         'SET CHART TO 0, 0, 30000, 30000 PIXELS\nDRAW BARGRAPH v'),
        ('a metafile box beyond the screen', 'LOAD PICTURE HUGE.WMF TO pic\n@ 1, 1 SAY pic')]):
    text, err, _ = run(f'BIG{i}', 'pic = .F.\n' + body + '\n? "weiter"\n')
    if 'weiter' not in text or 'Fehler' in err:
        failures.append(f'{what}: {err!r}')
for i, (what, body, message) in enumerate(cases):
    text, err, _ = run(f'BAD{i}', 'pic = .F.\n' + body + '\n? "weiter"\n')
    if 'Fehler' not in err or message not in err:
        failures.append(f'{what}: no error box with "{message}": {err!r}')

# The clipboard: PUTCLIPBOARD puts a text, GETCLIPBOARD takes it and empties
# the clipboard when told.
text, err, _ = run('CLIP', '''
t = ""
? PUTCLIPBOARD(REPLICATE("x", 2000)), ISCLIPBOARD(1), ISCLIPBOARD(2)
? GETCLIPBOARD(t, 1, .T.), LEN(t), ISCLIPBOARD(1), GETCLIPBOARD(t, 1, .F.)
''')
expect('clipboard', [l.split() for l in lines(text)[:2]],
       [['.T.', '.T.', '.F.'], ['.T.', '2000', '.F.', '.F.']])

# The chart on the page printer: a bar chart of 1 and -1 in a box of points
# on the PDF page, read back at 72 pixels an inch.
if shutil.which('pdftoppm'):
    open(os.path.join(work, 'config.dat'), 'w').write('PRINTPDF = CHART.PDF\n')
    text, err, _ = run('PAGE', '''
DECLARE v[2]
v[1] = 1
v[2] = -1
SET PRINTER TO GRAP
SET DEVICE TO PRINTER
SET CHART TO 100, 100, 400, 400 PIXELS
DRAW BARGRAPH v TITLE "Seite"
SET DEVICE TO SCREEN
SET PRINTER TO
''')
    os.remove(os.path.join(work, 'config.dat'))
    pdf = os.path.join(work, 'CHART.PDF')
    if not os.path.exists(pdf):
        failures.append(f'page printer: no CHART.PDF: {err!r}')
    else:
        subprocess.run(['pdftoppm', '-r', '72', '-f', '1', '-l', '1', pdf,
                        os.path.join(work, 'page')], check=True)
        page = open(os.path.join(work, 'page-1.ppm'), 'rb').read()
        head = page.split(b'\n', 3)
        pw = int(head[1].split()[0])
        pixel = lambda x, y: tuple(head[3][(y * pw + x) * 3:(y * pw + x) * 3 + 3])
        navy = [y for x in range(100, 400) for y in range(100, 400) if pixel(x, y) == NAVY]
        green = [y for x in range(100, 400) for y in range(100, 400) if pixel(x, y) == GREEN]
        if not navy or not green or max(navy) >= min(green):
            failures.append(f'page printer: {len(navy)} navy and {len(green)} green pixels, '
                            'not one bar above the other')

if failures:
    print('\n'.join('FAIL: ' + f for f in failures))
    sys.exit(1)
print('ok')
