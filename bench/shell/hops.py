#!/usr/bin/env python3
"""Where a round trip of the whole reception goes, from a system-call trace.

    perf trace -o trace.txt -e read,write,ppoll,poll -- \
        build-bench/bin/shell_bench --benchmark_filter='baud:115200/'
    bench/shell/hops.py trace.txt          (BAUD=9600 bench/shell/hops.py ... for another rate)

Roles are told apart by what the threads do: the benchmark's first thread is the
client; the thread that reads the line at most 64 bytes at a time and writes it is the
substitute exchange;
the server's serial thread reads 2048 at a time; the server's other threads read and
write the client's 2060-byte records and write the line. Each round trip is the chain
client write -> server read -> line write -> substitute read -> answer slices ->
server's serial read -> record written -> client read -> next client write; a chain
that does not follow that order (logins, pauses, other records) is left out. The
trace's own cost makes every hop longer than in the benchmark's runs.
"""
import os
import re
import statistics
import sys
from collections import Counter

LINE = re.compile(
    r"^\s*(?P<ts>[\d.]+) \(\s*(?P<dur>[\d.]*)\s*(?:ms)?\): \S+/(?P<tid>\d+) "
    r"(?:(?P<call>read|write)\(fd: (?P<fd>\d+), buf: \S+, count: (?P<count>\d+)\)"
    r"|\.\.\. \[continued\]: (?P<cont>read|write)\(\))"
    r"(?:\s+= (?P<ret>-?\d+))?")

BAUD = int(os.environ.get("BAUD", "115200"))  # the run's line rate, for the ideal times


def line_us(n, baud=BAUD):
    return n * 10e6 / baud


def events(path):
    started = {}  # tid -> (call, fd, count), for calls the trace split in two
    first_tid = None
    with open(path, errors="replace") as f:
        for text in f:
            m = LINE.match(text)
            if not m:
                continue
            tid = int(m["tid"])
            if first_tid is None:
                first_tid = tid
            ts = float(m["ts"]) * 1000.0  # microseconds
            dur = float(m["dur"]) * 1000.0 if m["dur"] else None
            if m["call"]:
                info = (m["call"], int(m["fd"]), int(m["count"]))
                if m["ret"] is None:
                    started[tid] = info
                    continue
            else:
                if tid not in started:
                    continue
                info = started.pop(tid)
                if m["ret"] is None:
                    continue
            ret = int(m["ret"])
            if ret <= 0:
                continue
            call, fd, count = info
            # A read counts when it returns, a write when it begins.
            at = ts + (dur or 0.0) if call == "read" else ts
            yield dict(at=at, tid=tid, call=call, fd=fd, count=count, ret=ret, first=first_tid)


def main(path):
    evs = sorted(events(path), key=lambda e: e["at"])
    if not evs:
        sys.exit("no events")
    client = evs[0]["first"]
    def busiest(match):
        counts = Counter((e["tid"], e["fd"]) for e in evs if match(e))
        return counts.most_common(1)[0][0] if counts else (None, None)

    # The substitute both reads and writes its end of the line (the benchmark's probe of
    # a spare pseudo-terminal reads on one thread and writes on another).
    # The event loops' wake-up counters (reads of 16, writes of 8) are left out.
    readers = {(e["tid"], e["fd"]) for e in evs
               if e["call"] == "read" and e["count"] <= 64 and e["count"] != 16 and e["tid"] != client}
    substitute, master = busiest(lambda e: e["call"] == "write" and e["count"] != 8 and (e["tid"], e["fd"]) in readers)
    serial_tid, _ = busiest(lambda e: e["call"] == "read" and e["count"] == 2048)
    serial = {serial_tid}
    line_fds = {(e["tid"], e["fd"]) for e in evs if e["tid"] in serial and e["call"] == "read"}
    line_fd_numbers = {fd for _, fd in line_fds}

    def role(e):
        if e["tid"] == client:
            if e["count"] == 2060:
                return "client_" + e["call"]
            return None
        if e["tid"] == substitute:
            return "sub_" + e["call"] if e["fd"] == master else None
        if e["tid"] in serial and e["call"] == "read" and e["count"] == 2048:
            return "serial_read"
        if e["count"] == 2060:
            return "server_" + e["call"]
        if e["call"] == "write" and e["fd"] in line_fd_numbers and e["count"] < 2048:
            return "line_write"
        return None

    seq = [(role(e), e) for e in evs]
    seq = [(r, e) for r, e in seq if r]
    names = [
        ("client write -> server read", "client_write", "server_read"),
        ("server read -> line write", "server_read", "line_write"),
        ("line write -> substitute read", "line_write", "sub_read"),
        ("substitute read -> first answer slice", "sub_read", "first_slice"),
        ("first -> last answer slice", "first_slice", "last_slice"),
        ("last slice -> server serial read", "last_slice", "serial_read_last"),
        ("serial read -> record written", "serial_read_last", "server_write"),
        ("record written -> client read", "server_write", "client_read"),
        ("client read -> next request", "client_read", "next_client_write"),
    ]
    stretches = {n: [] for n, _, _ in names}
    ideal_first, ideal_last = [], []
    # Walk from one client write to the next.
    starts = [i for i, (r, _) in enumerate(seq) if r == "client_write"]
    for a, b in zip(starts, starts[1:]):
        chunk = seq[a:b + 1]
        t = {"client_write": chunk[0][1]["at"], "next_client_write": chunk[-1][1]["at"]}
        order = ["server_read", "line_write", "sub_read"]
        k = 1
        ok = True
        for want in order:
            while k < len(chunk) and chunk[k][0] != want:
                k += 1
            if k >= len(chunk):
                ok = False
                break
            t[want] = chunk[k][1]["at"]
            if want == "line_write":
                request = chunk[k][1]["ret"]
            k += 1
        if not ok:
            continue
        writes = []
        while k < len(chunk) and chunk[k][0] != "server_write":
            if chunk[k][0] == "sub_write":
                writes.append(chunk[k][1])
            elif chunk[k][0] == "serial_read":
                t["serial_read_last"] = chunk[k][1]["at"]
            elif chunk[k][0] in ("sub_read", "client_write", "server_read"):
                ok = False  # a second question inside one round trip
            k += 1
        if not ok or not writes or k >= len(chunk) or "serial_read_last" not in t:
            continue
        t["server_write"] = chunk[k][1]["at"]
        reads = [e for r, e in chunk[k:] if r == "client_read"]
        if not reads:
            continue
        t["client_read"] = reads[0]["at"]
        t["first_slice"] = writes[0]["at"]
        t["last_slice"] = writes[-1]["at"]
        if t["serial_read_last"] < t["last_slice"]:
            continue
        answer = sum(w["ret"] for w in writes)
        vals = {n: t[y] - t[x] for n, x, y in names}
        if any(v < 0 for v in vals.values()) or vals["client read -> next request"] > 50000:
            continue
        for n, v in vals.items():
            stretches[n].append(v)
        ideal_first.append(line_us(request) + line_us(writes[0]["ret"]))
        ideal_last.append(line_us(answer - writes[0]["ret"]))
    count = len(stretches[names[0][0]])
    print(f"{count} round trips")
    print(f"| stretch | median us | mean us |")
    print(f"|---|---|---|")
    for n, _, _ in names:
        v = stretches[n] or [0]
        extra = ""
        if n.startswith("substitute read") and ideal_first:
            extra = f" (ideal {statistics.median(ideal_first):.0f})"
        if n.startswith("first -> last") and ideal_last:
            extra = f" (ideal {statistics.median(ideal_last):.0f})"
        print(f"| {n}{extra} | {statistics.median(v):.0f} | {statistics.mean(v):.0f} |")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "trace.txt")
