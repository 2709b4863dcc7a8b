#include "pabxsim/SimOptions.h"

#include "pabxsim/SimCalls.h"

#include <QRegularExpression>

namespace pabxsim {

QString Usage()
{
    return QStringLiteral(
        "usage: pabxsim [options]\n"
        "Stands in for a Ketra 4850 on a pseudo-terminal: prints the terminal's path (give it to\n"
        "the server as its port), then answers on it until Ctrl+C.\n"
        "\n"
        "Devices of the lamp field (hexadecimal, in --call):\n"
        "  B1..BC  extensions 41..52         51..53  external lines 81..83\n"
        "  80      door phone (34)           81..83  intercom bells 1..3\n"
        "  A3      paging (328)              FF      no device\n"
        "Numbering-plan indexes (decimal, in --record and --ext-password):\n"
        "  11..22  extensions 41..52         33..35  external lines 81..83\n"
        "\n"
        "The line\n"
        "  --mode pabx|ir          pabx: the exchange's serial port (default); ir: the handheld's\n"
        "                          infrared port, e.g. --mode ir\n"
        "  --link PATH             also make PATH a symbolic link to the pseudo-terminal,\n"
        "                          e.g. --link \"$XDG_RUNTIME_DIR/ketra\"\n"
        "  --baud N                a line of N baud, 1..4000000 (0 or absent: unpaced): the server's\n"
        "                          bytes are taken and the answers sent no faster than such a line\n"
        "                          carries them, e.g. --baud 9600\n"
        "  --pace-input            accepted and ignored: --baud paces both ways\n"
        "  --no-echo               do not echo command lines in the text phase\n"
        "Logins\n"
        "  --password P            main password (default 7482; \"\" none), e.g. --password 1234\n"
        "  --ext-password IDX=P    password of the extension of numbering-plan index IDX (11..22 for\n"
        "                          extensions 41..52; repeatable), e.g. --ext-password 13=4321\n"
        "  --ir-password P         the handheld's login password (default 1234, its factory value),\n"
        "                          e.g. --ir-password 1234\n"
        "The exchange\n"
        "  --created DDMMYYhhmm    when its programming was created (\"920\"); default 1403260930, the\n"
        "                          factory date every exchange never created anew carries, which tells\n"
        "                          no exchange from another. Another date stands for a programming\n"
        "                          created anew, e.g. --created 0102271200\n"
        "Calls on the lamps and in the call log\n"
        "  --call CALL             a connection in progress from the start (repeatable):\n"
        "                          INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER]\n"
        "                          INDEX   the connection's slot, 0..127\n"
        "                          KIND    what the connection is (decimal):\n"
        "                                  2  A alone, off hook or dialling: A red\n"
        "                                  3  A and B talking: both red with the call time\n"
        "                                  4  line A ringing on the extensions of BITMAP: they blink\n"
        "                                  6  B offered a call from A (a transfer): B green\n"
        "                                  7  B ringing: B green with the ringing time\n"
        "                                  9  A and B busy together: both red\n"
        "                                  (other codes 0..255 as the exchange's table has them)\n"
        "                          A, B    devices (above); B is FF when absent\n"
        "                          FLAGS   hexadecimal; bit 0: the number is in the second block\n"
        "                          BITMAP  8 hexadecimal digits, a bit per device: 80000000 51,\n"
        "                                  40000000 52, 20000000 53, 00800000 B1, 00400000 B2 ..\n"
        "                                  00001000 BC, 00000080 80\n"
        "                          RELATED kind 17: the slot of the related connection, 0..255\n"
        "                          NUMBER  the number the parties see, 1..20 of 0-9 * #\n"
        "                          e.g. --call 0:2:B3 (extension 43 off hook),\n"
        "                          --call 1:3:51:B2=0612345678 (line 81 talking with extension 42),\n"
        "                          --call 2:4:52:FF:0:00600000=0698765 (line 82 ringing on 42, 43)\n"
        "  --record REC            a finished call in the call log from the start (repeatable):\n"
        "                          A:B:NUMBER:KIND[:DURATION[:START]]\n"
        "                          KIND    1 incoming: A the line, B the extension that answered\n"
        "                                  2 outgoing: A the extension, B the line\n"
        "                                  5 unanswered: A the line (B is not shown)\n"
        "                          A, B    numbering-plan indexes (above), 0..255\n"
        "                          NUMBER  the number called or calling: 0-9 * #, may be empty\n"
        "                          DURATION seconds, 0..16777215 (default 0)\n"
        "                          START   seconds since 2000-01-01 00:00:00 (default 0, that day)\n"
        "                          e.g. --record 13:33:0612345678:2:75:850555800 (extension 43 called\n"
        "                          0612345678 on line 81 for 75 s on 2026-12-14 at 09:30)\n"
        "  --script FILE           a timeline, one step a line (times in ms from the start, '#'\n"
        "                          comments): \"MS call CALL\", \"MS hangup INDEX\", \"MS clear\" (every\n"
        "                          connection), \"MS record REC\" (logged and broadcast), \"MS drop\" and\n"
        "                          \"MS return\" (the line), \"MS pause DURATION\" (takes and answers nothing\n"
        "                          for DURATION ms, then what waited), e.g. --script pabxsim/demo.script\n"
        "Supplies and files\n"
        "  --power N=VALUE:STATE   what supply N reports: 1 12 V, 2 24 V (VALUE in thousandths of a\n"
        "                          volt), 3 230 V (VALUE non-zero: present); STATE 1 good, 0 failed,\n"
        "                          e.g. --power 3=0:0 (mains off)\n"
        "  --received-dir DIR      write every file received by XMODEM into DIR\n"
        "Faults (N a count, 1..1000000; 0 never)\n"
        "  --silent                answer nothing\n"
        "  --no-status             answer no status query of the lamp poll, everything else as usual\n"
        "  --bad-crc-every N       send every N-th frame with a wrong CRC, e.g. --bad-crc-every 5\n"
        "  --garbage-every N       put garbage bytes before every N-th frame\n"
        "  --close-after N         close the line after N frames\n"
        "  --refuse CODE           refuse every read and write of one programming code, e.g. --refuse 400\n"
        "  --xmodem-drop N         lose the N-th XMODEM packet once\n"
        "  --xmodem-damage N       damage the N-th XMODEM packet once\n"
        "  --xmodem-nak N          refuse the N-th XMODEM packet once\n"
        "  --xmodem-silent-after N answer nothing after N XMODEM packets\n");
}

bool ParseOptions(const QStringList &args, SimOptions *o, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // The option, its value as given and what it takes, for a refusal.
        auto refuse = [&](const QString &what) {
            return fail(i < args.size() && args.at(i) != a ? QStringLiteral("%1 \"%2\": %3").arg(a, args.at(i), what)
                                                           : QStringLiteral("%1 needs %2").arg(a, what));
        };
        auto value = [&](QString *out) {
            if (i + 1 >= args.size())
                return false;
            *out = args.at(++i);
            return true;
        };
        auto count = [&](int *out, int min, int max) {
            QString v;
            bool ok = false;
            if (!value(&v))
                return false;
            const int n = v.toInt(&ok);
            if (!ok || n < min || n > max)
                return false;
            *out = n;
            return true;
        };
        const QString aCount = QStringLiteral("a count 0..1000000 (0 never), e.g. %1 5").arg(a);
        if (a == "--mode") {
            if (!value(&o->mode) || (o->mode != "pabx" && o->mode != "ir"))
                return refuse(QStringLiteral("pabx or ir, e.g. --mode ir"));
        } else if (a == "--ir-password") {
            if (!value(&o->irPassword))
                return refuse(QStringLiteral("a password, e.g. --ir-password 1234"));
        } else if (a == "--created") {
            static const QRegularExpression date(QStringLiteral("^\\d{10}$"));
            if (!value(&o->created) || !date.match(o->created).hasMatch())
                return refuse(QStringLiteral("ten digits DDMMYYhhmm, e.g. --created 0102271200"));
        } else if (a == "--link") {
            if (!value(&o->linkPath) || o->linkPath.isEmpty())
                return refuse(QStringLiteral("a path, e.g. --link \"$XDG_RUNTIME_DIR/ketra\""));
        } else if (a == "--baud") {
            if (!count(&o->baud, 0, 4000000))
                return refuse(QStringLiteral("a rate 1..4000000 (0 unpaced), e.g. --baud 9600"));
        } else if (a == "--password") {
            if (!value(&o->password))
                return refuse(QStringLiteral("a password (\"\" for none), e.g. --password 1234"));
        } else if (a == "--ext-password") {
            QString v;
            bool ok = false;
            const int index = value(&v) ? v.section('=', 0, 0).toInt(&ok) : 0;
            // The numbering plan's extensions; an extension's own number (41..52) is no index.
            if (!v.contains('=') || !ok || index < 11 || index > 22)
                return refuse(QStringLiteral("IDX=PASSWORD with IDX the extension's numbering-plan index 11..22 "
                                             "(extensions 41..52), e.g. --ext-password 13=4321"));
            o->extensionPasswords.insert(v.section('=', 0, 0), v.section('=', 1));
        } else if (a == "--pace-input") {
            // Once needed for the server's side of the line; kept for older command lines.
        } else if (a == "--no-echo") {
            o->echo = false;
        } else if (a == "--silent") {
            o->faults.silent = true;
        } else if (a == "--no-status") {
            o->faults.noStatus = true;
        } else if (a == "--bad-crc-every") {
            if (!count(&o->faults.badCrcEvery, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--garbage-every") {
            if (!count(&o->faults.garbageEvery, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--refuse") {
            if (!value(&o->faults.refuseCode) || o->faults.refuseCode.isEmpty())
                return refuse(QStringLiteral("a programming code, e.g. --refuse 400"));
        } else if (a == "--close-after") {
            if (!count(&o->faults.closeAfter, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--call" || a == "--record") {
            QString v;
            QString why;
            SimConnection c;
            SimCallRecord r;
            const QString form = a == "--call" ? QStringLiteral("INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER], "
                                                                "e.g. --call 1:3:51:B2=0612345678")
                                               : QStringLiteral("A:B:NUMBER:KIND[:DURATION[:START]], "
                                                                "e.g. --record 13:33:0612345678:2:75");
            if (!value(&v))
                return refuse(form);
            if (a == "--call" ? !ParseConnection(v, &c, &why) : !ParseCallRecord(v, &r, &why))
                return refuse(why);
            (a == "--call" ? o->calls : o->records).append(v);
        } else if (a == "--power") {
            QString v;
            const QRegularExpression re(QStringLiteral("^([123])=(\\d+):(\\d+)$"));
            QRegularExpressionMatch m;
            if (!value(&v) || !(m = re.match(v)).hasMatch())
                return refuse(
                    QStringLiteral("N=VALUE:STATE with N 1 (12 V), 2 (24 V) or 3 (230 V), e.g. --power 2=24500:1"));
            const int n = m.captured(1).toInt() - 1;
            o->powerValue[n] = m.captured(2).toInt();
            o->powerState[n] = m.captured(3).toInt();
        } else if (a == "--received-dir") {
            if (!value(&o->receivedDir) || o->receivedDir.isEmpty())
                return refuse(QStringLiteral("a folder, e.g. --received-dir /tmp/received"));
        } else if (a == "--xmodem-drop") {
            if (!count(&o->faults.console.dropPacket, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--xmodem-damage") {
            if (!count(&o->faults.console.damagePacket, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--xmodem-nak") {
            if (!count(&o->faults.console.nakPacket, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--xmodem-silent-after") {
            if (!count(&o->faults.console.silentAfter, 0, 1000000))
                return refuse(aCount);
        } else if (a == "--script") {
            if (!value(&o->scriptPath) || o->scriptPath.isEmpty())
                return refuse(QStringLiteral("a file, e.g. --script pabxsim/demo.script"));
        } else {
            return fail(QStringLiteral("unknown option %1").arg(a));
        }
    }
    return true;
}

} // namespace pabxsim
