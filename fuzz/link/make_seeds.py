#!/usr/bin/env python3
"""Writes the seed corpora of the link's fuzz targets (corpus/<target>/).

Each seed starts with the target's own control bytes:
  fuzz_frame_receiver: byte 0 the receive mode (% 4: 0 text, 1 framed, 2 raw, 3 switching),
                       byte 1 the piece size (1 + byte % 64), then the line's bytes;
  fuzz_record_reader:  byte 0 the piece size (1 + byte * 17), then the stream.
Run it from anywhere; it replaces the seed files it writes and leaves others alone.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16_xmodem(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def frame(contents, bad_crc=False):
    crc = crc16_xmodem(contents)
    if bad_crc:
        crc ^= 0x0101
    body = bytes(contents) + bytes([crc >> 8, crc & 0xFF])
    out = bytearray([0x7E])
    for b in body:
        if b in (0x7E, 0x7D):
            out += bytes([0x7D, b ^ 0x20])
        else:
            out.append(b)
    out.append(0x7E)
    return bytes(out)


def record(rtype, payload=b"", length=None, text=True):
    if length is None:
        length = len(payload)
    body = payload + (b"\0" if text and len(payload) < 2048 else b"")
    body = body[:2048].ljust(2048, b"\0")
    return struct.pack("<B3xii", rtype, 0, length) + body


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def frame_receiver():
    t = "fuzz_frame_receiver"
    text, framed, raw, switching = 0, 1, 2, 3
    whole, small, byte = 63, 4, 0  # pieces of 64, 5 and 1 bytes
    ok = frame(b"\x01\x05*340*1#")
    write(t, "framed-whole", bytes([framed, whole]) + ok)
    write(t, "framed-byte-by-byte", bytes([framed, byte]) + ok)
    write(t, "framed-escapes", bytes([framed, small]) + frame(b"\x01\x05*\x7e\x7d\x7e*#"))
    # Contents whose CRC needs escaping too.
    for n in range(256):
        c = b"\x03\x07" + bytes([n])
        crc = crc16_xmodem(c)
        if (crc >> 8) in (0x7E, 0x7D) or (crc & 0xFF) in (0x7E, 0x7D):
            write(t, "framed-escaped-crc", bytes([framed, small]) + frame(c))
            break
    write(t, "framed-700-then-more", bytes([framed, whole]) + frame(b"\x01\x05*700*1#") + frame(b"\x01\x05*701*0#"))
    write(t, "framed-flags-and-shared-flag", bytes([framed, small]) + b"\x7e\x7e\x7e" + ok + ok[1:] + ok)
    write(t, "framed-runts", bytes([framed, small]) + b"\x7e\x01\x7e" + b"\x7e\x01\x02\x7e" + b"\x7e\x7d\x7e" + ok)
    write(t, "framed-bad-crc-then-good", bytes([framed, whole]) + frame(b"\x01\x05*340*1#", True) + ok)
    write(t, "framed-status-and-bulk", bytes([framed, whole]) + frame(b"\x02\xff\x02\x02\x01")
          + frame(b"\x02\xff\x03\x03\x80\x40") + frame(b"\x04\x05\x06\x00\x01\x02abcd"))
    write(t, "framed-largest", bytes([framed, whole]) + frame(b"\x03\x01" + bytes(range(256)) * 7 + b"\x7e" * 253))
    write(t, "framed-overlong", bytes([framed, whole]) + b"\x7e" + b"\x41" * 2100 + b"\x7e" + ok)
    write(t, "framed-escape-before-flag", bytes([framed, small]) + b"\x7e\x01\x05\x7d\x7e" + ok)
    write(t, "text-echo-and-ok", bytes([text, small]) + b"\rATD CONFIG\rOK\r\n" + ok)
    write(t, "text-identify", bytes([text, whole]) + b"\rATI0\rKetra 4850 V02.31\r\r\ratd debug\r4850>\r")
    write(t, "text-long-line", bytes([text, whole]) + b"x" * 3000 + b"\rOK\r")
    write(t, "raw-console", bytes([raw, small]) + b"4850>\x15\x06\x43" + bytes(range(256)))
    write(t, "switching-late-answers-and-ok", bytes([switching, small]) + ok + b"OK\r" + b"garbage" + ok
          + b"\rATD CONFIG\r\rOK\r" + frame(b"\x01\x05*700*1#") + b"ERROR\r")


def record_reader():
    t = "fuzz_record_reader"
    one = 0      # pieces of 1 byte
    split = 121  # pieces of 2058 bytes: records cross the pieces
    big = 255    # pieces of 4336 bytes
    text = record(1, b"*340#")
    write(t, "one-whole-record", bytes([big]) + text)
    write(t, "split-records", bytes([split]) + text + record(3, b"*PARCL*12#") + record(6, b"*INFO*CLIENTCONN*START#"))
    write(t, "byte-by-byte", bytes([one]) + record(12, b"", 0) + record(13, b"", 0))
    write(t, "monitor-length-zero", bytes([big]) + record(1, b"*PWDP*#", 0))
    status = bytes([0xB3, 0, 1]) + b"a" * 26 + bytes([255, 255]) + b"\0" * 5 + struct.pack("<i", 7)
    write(t, "status-dump", bytes([split]) + record(14, b"", 0) + record(15, status, text=False) + record(16, b"", 0))
    block = bytes([0, 1]) + b"Tariffazione.trf".ljust(130, b"\0") + struct.pack("<i", 5) + b"hello".ljust(1024, b"\0")
    write(t, "file-block", bytes([big]) + record(28, block, text=False) + record(28, b"\x00\x01", text=False))
    write(t, "raw-bytes", bytes([big]) + record(11, bytes(range(256)) * 8, 2047, text=False))
    hostile = (record(1, b"A" * 2048, 2048, text=False)     # no NUL anywhere
               + record(22, b"q" * 12, -1, text=False)       # negative length
               + record(27, b"b" * 40, 100000, text=False)   # length beyond the payload
               + record(255, b"\xff" * 2048, 2047, text=False))
    write(t, "hostile-lengths", bytes([split]) + hostile)
    write(t, "trailing-partial", bytes([big]) + text + text[:1000])


if __name__ == "__main__":
    frame_receiver()
    record_reader()
