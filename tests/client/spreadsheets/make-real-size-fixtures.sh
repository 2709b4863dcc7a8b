#!/usr/bin/env bash
# Makes the fixtures of an office's files at their real size, beside make-fixtures.sh:
# a month's call log as "Salva" of the call-log page writes it (calls-month.csv, 2,000
# calls: every region's districts, every mobile range 320-393, the services 800, 803,
# 840, 848, 892, 899, 199, short numbers, calls abroad to France, Switzerland, Germany,
# the United Kingdom, North America, Slovenia, Croatia, Greece, the Netherlands,
# Belgium, Spain, Austria, San Marino and Italy's own 0039) and a real tariff as
# "Esporta" of the tariff page writes it (provider-tariff.csv, 18 tables, 109
# prefixes), both made here from a fixed seed; then each opened in LibreOffice Calc 7.4
# and saved again with Ctrl+S, as a user does: with the import dialog's first-open
# defaults (*-defaults.csv), with ';' alone and the columns "Standard"
# (*-semicolon.csv), and with ';' alone and every column "Testo" (*-text.csv), each
# cell parsed by LibreOffice's own import. And tariffs of mobile prefixes beside
# prefixes that keep their zeros (provider-mobiles-*.csv), as exported and so saved.
# Run from this folder; needs LibreOffice Calc 7.4 from Debian (apt-get install
# libreoffice-calc) and python3. CI only reads the files.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home"
mkdir -p "$HOME"
. "$(dirname "$0")/libreoffice-dialog.sh"
build_locales it_IT

python3 - <<'EOF'
import random

rnd = random.Random(101)
CRLF = b'\r\n'

# --- The call log. Geographic numbers of every region (the district and the length
# of its numbers with the 0).
districts = {
    'Piemonte': ['011', '0131', '0321', '0171'], "Valle d'Aosta": ['0165'],
    'Lombardia': ['02', '030', '031', '035', '039', '0341', '0331', '0332', '0371', '0372', '0376', '0382', '0364'],
    'Trentino-Alto Adige': ['0461', '0471'], 'Veneto': ['041', '045', '049', '0422', '0444'],
    'Friuli-Venezia Giulia': ['040', '0432', '0434'], 'Liguria': ['010', '0187', '019'],
    'Emilia-Romagna': ['051', '059', '0521', '0522', '0541', '0532'], 'Toscana': ['055', '050', '0577', '0586'],
    'Umbria': ['075', '0744'], 'Marche': ['071', '0721', '0733'], 'Lazio': ['06', '0761', '0773'],
    'Abruzzo': ['085', '0862', '0871'], 'Molise': ['0874', '0865'], 'Campania': ['081', '089', '0824', '0823'],
    'Puglia': ['080', '099', '0881', '0832'], 'Basilicata': ['0971', '0835'],
    'Calabria': ['0961', '0965', '0984'], 'Sicilia': ['091', '095', '090', '0931'],
    'Sardegna': ['070', '079', '0783', '0789'],
}
def digits(n, first='123456789'):
    return rnd.choice(first) + ''.join(rnd.choice('0123456789') for _ in range(n - 1)) if n else ''
def geographic():
    prefix = rnd.choice(rnd.choice(list(districts.values())))
    length = rnd.choice([6, 7, 8, 9, 10, 10, 10, 10, 11]) if len(prefix) == 4 else rnd.choice([9, 10, 10, 10])
    return prefix + digits(max(length - len(prefix), 3), '123456789')
def mobile(range_):
    return str(range_) + digits(7, '0123456789')
services = [('800', 6), ('803', 3), ('840', 6), ('848', 6), ('892', 3), ('892', 4), ('899', 6), ('199', 6)]
short = ['112', '113', '115', '117', '118', '187', '1254', '4040', '12']
# Country codes and the lengths of their national numbers (with the first digits they take).
abroad = [('0033', 9, '123456789'), ('0041', 9, '2345789'), ('0049', 10, '23456789'), ('0049', 11, '1'),
          ('0044', 10, '127'), ('001', 10, '23456789'), ('00386', 8, '1234567'), ('00385', 8, '12345'),
          ('00385', 9, '19'), ('0030', 10, '26'), ('0031', 9, '1234567'), ('0032', 8, '23456789'),
          ('0032', 9, '4'), ('0034', 9, '6789'), ('0043', 8, '1'), ('0043', 10, '67'), ('00378', 0, '')]
def international():
    code, length, first = rnd.choice(abroad)
    if code == '00378':  # San Marino's numbers begin with their own 0549
        return code + '0549' + digits(6, '0123456789')
    return code + digits(length, first)
def italy_abroad():
    return '0039' + (geographic() if rnd.random() < 0.6 else mobile(rnd.randint(320, 393)))

numbers = []
numbers += [geographic() for _ in range(760)]
for r in range(320, 394):  # every mobile range
    numbers += [mobile(r) for _ in range(8)]
numbers += [p + digits(n, '0123456789') for p, n in services for _ in range(16)]
numbers += [rnd.choice(short) for _ in range(60)]
numbers += [international() for _ in range(430)]
numbers += [italy_abroad() for _ in range(30)]
rnd.shuffle(numbers)
numbers = numbers[:2000]

calls = []
for number in numbers:
    day = rnd.randint(1, 31)
    start = rnd.randint(8 * 3600, 19 * 3600)
    kind = rnd.choices(['U', 'E', 'N'], [75, 20, 5])[0]
    duration = 0 if kind == 'N' else rnd.choice([rnd.randint(5, 300), rnd.randint(60, 1800)])
    line, extension = str(rnd.randint(81, 84)), str(rnd.randint(41, 48))
    if kind == 'N':
        extension = '--'
    cost = '--------'
    if kind == 'U' and len(number) > 4 and not number.startswith(('800', '803')):
        cost = '%.2f' % (rnd.randint(1, 600) / 100)
    transferred = 'S' if kind == 'E' and rnd.random() < 0.2 else 'N'
    calls.append(((day, start), [line, extension, kind, transferred, number, '%02d/05/2012' % day,
                                 '%02d:%02d:%02d' % (start // 3600, start // 60 % 60, start % 60),
                                 '%02d:%02d:%02d' % (duration // 3600, duration // 60 % 60, duration % 60), cost]))
calls.sort(key=lambda c: c[0])
head = [b'VELTO Lirna SpA - Veldmark2Net 02.31 - Log chiamate telefoniche', b'',
        b'Linea;Interno;Tipo;Trasferita;Numero;Data;Ora;Durata;Costo']
open('calls-month.csv', 'wb').write(CRLF.join(head + [';'.join(c).encode() for _, c in calls]) + CRLF)

# --- The tariff: a table's entries and its bands, the same for every working day and
# the whole day at the weekend: (start, end, cost at answer, cost a minute).
def week(peak, off, answer='0,15'):
    day = [('00:00', '07:59', answer, off), ('08:00', '18:59', answer, peak), ('19:00', '23:59', answer, off)]
    return [day] * 5 + [[('00:00', '23:59', answer, off)]] * 2
free = [[('00:00', '23:59', '0,00', '0,00')]] * 7
tables = [
    ('Locali', ['0522'], week('0,02', '0,01', '0,10')),
    ('Nazionali', ['0', '-00', '-Locali'], week('0,05', '0,03')),
    ('Europa', ['0033', '0041', '0049', '0044', '0043', '0034', '0030', '0031', '0032', '00386', '00385'],
     week('0,25', '0,20')),
    ('USA Canada', ['001'], week('0,23', '0,18')),
    ('San Marino', ['00378'], week('0,12', '0,10')),
    ('Italia', ['0039'], week('0,05', '0,03')),
    ('Resto del mondo', ['00', '-Europa', '-USA Canada', '-San Marino', '-Italia'], week('1,20', '1,00', '0,25')),
    ('TIM', [str(r) for r in list(range(330, 340)) + list(range(360, 370))], week('0,19', '0,12')),
    ('Vodafone', [str(r) for r in range(340, 350)], week('0,19', '0,12')),
    ('Wind', [str(r) for r in list(range(320, 330)) + list(range(380, 390))], week('0,18', '0,12')),
    ('Tre', [str(r) for r in range(390, 394)], week('0,18', '0,12')),
    ('Iliad', [str(r) for r in range(350, 360)], week('0,16', '0,10')),
    ('Operatori virtuali', [str(r) for r in range(370, 380)], week('0,20', '0,15')),
    ('Numeri verdi', ['800', '803'], free),
    ('Costo ripartito', ['840', '848'], week('0,08', '0,08', '0,00')),
    ('Tariffa speciale', ['892', '899'], week('1,50', '1,50', '0,50')),
    ('Servizi 199', ['199'], week('0,30', '0,30')),
    ('Emergenza', ['112', '113', '115', '117', '118'], free),
]
def provider(name, access, tables):
    lines = [b"PROVIDER;PREFISSO PROVIDER;TABELLE;PREFISSI;LUNEDI';;;;MARTEDI';;;;MERCOLEDI';;;;GIOVEDI';;;;"
             b"VENERDI';;;;SABATO;;;;DOMENICA;;;",
             b';;;;' + b';'.join([b'INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO'] * 7)]
    first = True
    for table, entries, bands in tables:
        for k in range(max([len(entries)] + [len(d) for d in bands])):
            fields = [name if first else '', access if first else '', table if k == 0 else '',
                      entries[k] if k < len(entries) else '']
            for day in bands:
                fields += list(day[k]) if k < len(day) else [''] * 4
            lines.append(';'.join(fields).encode())
            first = False
    return CRLF.join(lines) + CRLF
open('provider-tariff.csv', 'wb').write(provider('Telefonia Ufficio', '1066', tables))

# --- Tables of mobiles beside prefixes that keep their zeros: "3" alone (every mobile
# number) beside the national and international tables; TIM's "33" beside 360-368 and
# France's 0033.
open('provider-mobiles-3.csv', 'wb').write(provider('Mobile Nord', '1077', [
    ('Nazionali', ['0', '-00'], week('0,05', '0,03')), ('Cellulari', ['3'], week('0,19', '0,12')),
    ('Italia', ['0039'], week('0,05', '0,03'))]))
open('provider-mobiles-33.csv', 'wb').write(provider('Mobile Nord', '1077', [
    ('TIM', ['33', '360', '363', '366', '368'], week('0,19', '0,12')), ('Francia', ['0033'], week('0,25', '0,20'))]))
EOF

# The three roads: the first-open defaults, ';' alone with "Standard" columns, ';' alone
# with every column "Testo".
for f in calls-month provider-tariff; do
  n=9
  [ "$f" = provider-tariff ] && n=32
  libreoffice_defaults $f.csv $f-defaults.csv
  libreoffice_dialog $f.csv $f-semicolon.csv 59 ""
  libreoffice_dialog $f.csv $f-text.csv 59 "$(types $n 2)"
done
for f in provider-mobiles-3 provider-mobiles-33; do
  libreoffice_dialog $f.csv $f-semicolon.csv 59 ""
  libreoffice_dialog $f.csv $f-text.csv 59 "$(types 32 2)"
done
