#!/usr/bin/env python3
"""Writes the seed corpora of the tariff targets: tariff files and provider CSVs that
the readers accept (a known provider, empty lists and tables, several providers and
days), so the fuzzer starts inside the formats. Run again after changing it."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def text(s, size):
    b = s.encode('latin-1')
    return b + b'\0' * (size - len(b))


def i32(v):
    return struct.pack('<i', v)


def f64(v):
    return struct.pack('<d', v)


def header(prefix, providers, flag):
    return text('Lirna 6 Tariffazione', 128) + text('02.31', 10) + text(prefix, 50) + i32(providers) + i32(flag)


def bands(per_day):
    """per_day: {day: [(start s, end s, per minute, at answer)]}; every day 0..6 written."""
    out = b''
    for d in range(7):
        rows = per_day.get(d, [])
        out += i32(d) + i32(len(rows))
        for start, end, minute, answer in rows:
            out += f64(start) + f64(end) + f64(minute) + f64(answer)
    return out


def table(name, entries, per_day=None):
    return text(name, 52) + i32(len(entries)) + b''.join(text(e, 50) for e in entries) + bands(per_day or {})


def provider(name, prefix, tables):
    return text(name, 50) + text(prefix, 50) + i32(len(tables)) + b''.join(tables)


TARIFF_FILES = {
    'known-provider': header('0522', 1, 1) + provider('Alfa', '1055', [
        table('Locali', ['0522'], {0: [(28800, 45000, 12.5, 10), (50400, 68340, 1.5, 0)]}),
        table('Nazionali', ['0', '-00', '-Locali'])]),
    'no-providers': header('06', 0, 1),
    'provider-without-tables': header('', 1, 0) + provider('Solo', '', []),
    'empty-table': header('', 1, 0) + provider('Beta', '', [table('Vuota', [])]),
    'two-providers-every-day': header('02', 2, 1)
        + provider('Alfa', '1055', [table('Tutte', ['0', '3'], {d: [(0, 28740, 0.5, 0), (28800, 86340, 2, 5)] for d in range(7)})])
        + provider('Gamma', '1088', [table('Cellulari', ['3'], {6: [(0, 86340, 9.9, 15)]}),
                                    table('Esteri', ['00', '-0039'])]),
}

LINE1 = ("PROVIDER;PREFISSO PROVIDER;TABELLE;PREFISSI;LUNEDI';;;;MARTEDI';;;;MERCOLEDI';;;;"
         "GIOVEDI';;;;VENERDI';;;;SABATO;;;;DOMENICA;;;")
LINE2 = ";;;" + ";INIZIO;FINE;COSTO ALLA RISPOSTA;COSTO AL MINUTO" * 7


def empties(n):
    return ';' * n


CSV_HEAD = LINE1 + '\r\n' + LINE2 + '\r\n'
PROVIDER_CSVS = {
    'known-provider': CSV_HEAD
        + 'Alfa;1055;Locali;0522;08:00;18:00;10,00;1,50' + empties(24) + '\r\n'
        + ';;Nazionali;0' + empties(28) + '\r\n'
        + ';;;-00' + empties(28) + '\r\n'
        + ';;;-Locali' + empties(28) + '\r\n',
    'headers-only': CSV_HEAD,
    'table-without-rows': CSV_HEAD + 'Solo;;Vuota' + empties(29) + '\r\n',
    'bands-beside-entries': CSV_HEAD
        + 'Solo;;Lunga;06' + empties(24) + ';00:00;07:59;0,00;0,50\r\n'
        + ';;;' + empties(24) + ';08:00;23:59;5,00;2,00\r\n',
}


def write(folder, files, binary):
    path = os.path.join(HERE, 'corpus', folder)
    os.makedirs(path, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(path, name), 'wb') as f:
            f.write(data if binary else data.encode('latin-1'))


write('fuzz_tariff_file', TARIFF_FILES, True)
write('fuzz_provider_csv', PROVIDER_CSVS, False)
