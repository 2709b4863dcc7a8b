#include "pabxsim/SimOptions.h"

#include "pabxsim/SimCalls.h"

#include <QRegularExpression>

namespace pabxsim {

QString Usage()
{
    return QStringLiteral(
        "usage: pabxsim [options]\n"
        "  --mode pabx|ir          what the line speaks: the serial port or the handheld's\n"
        "                          infrared port (default pabx)\n"
        "  --ir-password P         handheld login password (default: the stored one)\n"
        "  --link PATH             also make PATH a symbolic link to the pseudo-terminal\n"
        "  --baud N                pace output at N baud (115200, 9600, ...; default unpaced)\n"
        "  --pace-input            take the server's bytes at the line rate too (with --baud)\n"
        "  --password P            main password (default 7482; empty: no password)\n"
        "  --ext-password EXT=P    password of an extension (repeatable)\n"
        "  --no-echo               do not echo command lines in the text phase\n"
        "  --silent                answer nothing\n"
        "  --bad-crc-every N       send every N-th frame with a wrong CRC\n"
        "  --garbage-every N       put garbage bytes before every N-th frame\n"
        "  --close-after N         close the line after N frames\n"
        "  --refuse CODE           refuse every read and write of one programming code\n"
        "  --call CALL             a connection in progress, INDEX:KIND:A[:B[:FLAGS[:BITMAP[:RELATED]]]][=NUMBER]\n"
        "                          (devices, flags and bitmap in hex; NUMBER the number the parties\n"
        "                          see; repeatable), e.g. 0:2:B3 or 1:3:B3:51=0612345678\n"
        "  --record CALL           a call in the log, A:B:NUMBER:KIND[:DURATION[:START]] (repeatable)\n"
        "  --power N=VALUE:STATE   what supply N (1 12V, 2 24V, 3 230V) reports\n"
        "  --received-dir DIR      write every file received by XMODEM into DIR\n"
        "  --xmodem-drop N         lose the N-th XMODEM packet once\n"
        "  --xmodem-damage N       damage the N-th XMODEM packet once\n"
        "  --xmodem-nak N          refuse the N-th XMODEM packet once\n"
        "  --xmodem-silent-after N answer nothing after N XMODEM packets\n"
        "  --script FILE           timeline: lines \"MS call CALL\", \"MS hangup INDEX\", \"MS clear\",\n"
        "                          \"MS record CALL\" (broadcast), \"MS drop\", \"MS return\"\n");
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
        if (a == "--mode") {
            if (!value(&o->mode) || (o->mode != "pabx" && o->mode != "ir"))
                return fail(QStringLiteral("unknown mode"));
        } else if (a == "--ir-password") {
            if (!value(&o->irPassword))
                return fail(QStringLiteral("--ir-password needs a value"));
        } else if (a == "--link") {
            if (!value(&o->linkPath) || o->linkPath.isEmpty())
                return fail(QStringLiteral("--link needs a path"));
        } else if (a == "--baud") {
            if (!count(&o->baud, 0, 4000000))
                return fail(QStringLiteral("--baud needs a rate"));
        } else if (a == "--password") {
            if (!value(&o->password))
                return fail(QStringLiteral("--password needs a value"));
        } else if (a == "--ext-password") {
            QString v;
            if (!value(&v) || !v.contains('=') || v.startsWith('='))
                return fail(QStringLiteral("--ext-password needs EXT=PASSWORD"));
            o->extensionPasswords.insert(v.section('=', 0, 0), v.section('=', 1));
        } else if (a == "--pace-input") {
            o->paceInput = true;
        } else if (a == "--no-echo") {
            o->echo = false;
        } else if (a == "--silent") {
            o->faults.silent = true;
        } else if (a == "--bad-crc-every") {
            if (!count(&o->faults.badCrcEvery, 0, 1000000))
                return fail(QStringLiteral("--bad-crc-every needs a count"));
        } else if (a == "--garbage-every") {
            if (!count(&o->faults.garbageEvery, 0, 1000000))
                return fail(QStringLiteral("--garbage-every needs a count"));
        } else if (a == "--refuse") {
            if (!value(&o->faults.refuseCode) || o->faults.refuseCode.isEmpty())
                return fail(QStringLiteral("--refuse needs a code"));
        } else if (a == "--close-after") {
            if (!count(&o->faults.closeAfter, 0, 1000000))
                return fail(QStringLiteral("--close-after needs a count"));
        } else if (a == "--call" || a == "--record") {
            QString v;
            QString why;
            SimConnection c;
            SimCallRecord r;
            if (!value(&v))
                return fail(a + QStringLiteral(" needs a value"));
            if (a == "--call" ? !ParseConnection(v, &c, &why) : !ParseCallRecord(v, &r, &why))
                return fail(a + QStringLiteral(": ") + why);
            (a == "--call" ? o->calls : o->records).append(v);
        } else if (a == "--power") {
            QString v;
            const QRegularExpression re(QStringLiteral("^([123])=(\\d+):(\\d+)$"));
            QRegularExpressionMatch m;
            if (!value(&v) || !(m = re.match(v)).hasMatch())
                return fail(QStringLiteral("--power needs N=VALUE:STATE"));
            const int n = m.captured(1).toInt() - 1;
            o->powerValue[n] = m.captured(2).toInt();
            o->powerState[n] = m.captured(3).toInt();
        } else if (a == "--received-dir") {
            if (!value(&o->receivedDir) || o->receivedDir.isEmpty())
                return fail(QStringLiteral("--received-dir needs a folder"));
        } else if (a == "--xmodem-drop") {
            if (!count(&o->faults.console.dropPacket, 0, 1000000))
                return fail(QStringLiteral("--xmodem-drop needs a count"));
        } else if (a == "--xmodem-damage") {
            if (!count(&o->faults.console.damagePacket, 0, 1000000))
                return fail(QStringLiteral("--xmodem-damage needs a count"));
        } else if (a == "--xmodem-nak") {
            if (!count(&o->faults.console.nakPacket, 0, 1000000))
                return fail(QStringLiteral("--xmodem-nak needs a count"));
        } else if (a == "--xmodem-silent-after") {
            if (!count(&o->faults.console.silentAfter, 0, 1000000))
                return fail(QStringLiteral("--xmodem-silent-after needs a count"));
        } else if (a == "--script") {
            if (!value(&o->scriptPath) || o->scriptPath.isEmpty())
                return fail(QStringLiteral("--script needs a file"));
        } else {
            return fail(QStringLiteral("unknown option ") + a);
        }
    }
    return true;
}

} // namespace pabxsim
