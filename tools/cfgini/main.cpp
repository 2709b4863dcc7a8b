// cfgini: sets the server address and TCP port in the configuration client's
// settings file (CFGIniFile.cfg in the user's Config folder), keeping every other
// value, so a script can point Veldmark2Net at a server before starting it. A file
// that cannot be read as one (truncated, foreign) is kept beside the new one as the
// first free of CFGIniFile.cfg.damaged, .damaged.2 ..., and said.
//   cfgini [--server HOST] [--port N]
#include "settings/CfgIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    QString server;
    int port = 0;
    for (int i = 0; i < args.size(); i += 2) {
        const QString &option = args[i];
        const QString value = args.value(i + 1);
        bool ok = !value.isEmpty();
        if (option == QLatin1String("--server")) {
            server = value;
        } else if (option == QLatin1String("--port")) {
            port = value.toInt(&ok);
            ok = ok && port > 0 && port < 65536;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "usage: cfgini [--server HOST] [--port N]\n");
            return 2;
        }
    }

    CCfgIniFile &cfg = theCfgIniFile();
    const QString path = cfg.GetFilePath();
    // A missing file starts from the defaults; so does one that is not sound, once
    // a copy of it is kept.
    if (!cfg.Load() && QFile::exists(path)) {
        QString why;
        const QString kept = cfg.Damaged().Keep(path, true, &why);
        if (kept.isEmpty()) {
            std::fprintf(stderr,
                         "cfgini: %s is not a sound settings file (%s) and could not be kept as %s (%s); "
                         "nothing written\n",
                         qPrintable(path), qPrintable(cfg.LastLoadError()),
                         qPrintable(path + QStringLiteral(".damaged")), qPrintable(why));
            return 1;
        }
        std::fprintf(stderr,
                     "cfgini: %s is not a sound settings file (%s): kept as %s; the new one starts from "
                     "the defaults\n",
                     qPrintable(path), qPrintable(cfg.LastLoadError()), qPrintable(kept));
    }
    if (!server.isEmpty() && !cfg.SetServerAddress(server)) {
        std::fprintf(stderr, "cfgini: the server address %s is longer than the settings file holds\n",
                     qPrintable(server));
        return 2;
    }
    if (port > 0)
        cfg.serverPort = port;
    if (!cfg.Save()) {
        std::fprintf(stderr, "cfgini: %s could not be written: %s\n", qPrintable(path),
                     qPrintable(cfg.LastSaveError()));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
