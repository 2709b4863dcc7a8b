#pragma once
// The files the run command points at its server: the server's and the monitor's
// profiles and the configuration client's settings file. They are read whole before
// anything is written, so a start that fails puts each back byte for byte (or
// removes it, when there was none).
#include <QByteArray>
#include <QList>
#include <QString>

namespace launcher {

// The server's profile, the lamp-field monitor's profile and CFGIniFile.cfg, in the
// user's folders.
QStringList RunProfiles();

class ProfileSnapshot
{
public:
    // Reads every file; false (and why, with the file) when one is there but cannot be read.
    bool Take(const QStringList &paths, QString *error);
    // Every file as it was taken; false (and why) when one could not be put back.
    bool Restore(QString *error) const;
    bool IsTaken() const { return !m_files.isEmpty(); }

private:
    struct Kept {
        QString path;
        bool existed = false;
        QByteArray bytes;
    };
    QList<Kept> m_files;
};

// Points the server's and the monitor's profiles at the server on this machine and
// the port (the [CONFIGURATION] values CHANNELAS, COMPORT and SERVERNAME); false
// (and why, with the system's reason) when a profile could not be written. A profile
// that cannot be read as one is kept beside first, as the first free of
// <name>.damaged, <name>.damaged.2 ...; note says so.
bool WriteServerProfiles(quint16 port, QString *note, QString *error);

} // namespace launcher
