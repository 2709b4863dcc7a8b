#pragma once
// What the substitute exchange is told on its command line.
#include "pabxsim/SimConsole.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace pabxsim {

struct SimFaults
{
    bool silent = false;  // answers nothing at all (an exchange switched off)
    bool noStatus = false; // answers no status query (kind 2) and everything else
    int badCrcEvery = 0;  // every n-th frame sent goes out with a wrong CRC (0 never)
    int garbageEvery = 0; // every n-th frame sent is preceded by garbage bytes (0 never)
    int closeAfter = 0;   // the line is closed after n frames sent (0 never)
    QString refuseCode;   // reads and writes of this code are refused with "*ER*" (empty none)
    ConsoleFaults console; // faults of the debug console's XMODEM reception
};

struct SimOptions
{
    // What the line speaks: "pabx" (the exchange's serial port) or "ir" (the handheld's
    // infrared port).
    QString mode = QStringLiteral("pabx");
    QString linkPath;     // a symbolic link made to the pseudo-terminal, when given
    int baud = 0;         // the line's rate, paced both ways; 0 unpaced
    QString password = QStringLiteral("7482");
    QString irPassword;   // handheld login; empty: the system password in the store
    QMap<QString, QString> extensionPasswords; // extension -> password
    // When its programming was created ("920", DDMMYYhhmm). Empty: the store's own, the
    // factory date, which tells no exchange from another.
    QString created;
    bool echo = true;     // echoes command lines in the text phase, as a modem does
    SimFaults faults;
    QStringList calls;    // connections in progress from the start (INDEX:KIND:A[:B...])
    QStringList records;  // call records in the log from the start (A:B:NUMBER:KIND...)
    QString scriptPath;   // timeline of calls, records and line drops
    // What the power supplies report (12 V, 24 V in thousandths of a volt; 230 V
    // non-zero when present) and their states (non-zero: good).
    int powerValue[3] = {12045, 24500, 1};
    int powerState[3] = {1, 1, 1};
    QString receivedDir;  // files received by XMODEM are also written here
};

// args without the program name. False with a message for a bad option.
bool ParseOptions(const QStringList &args, SimOptions *options, QString *error);
QString Usage();

} // namespace pabxsim
