// cfgini: sets the server address and TCP port in the configuration client's
// settings file (CFGIniFile.cfg in the user's Config folder), keeping every other
// value, so a script can point Veldmark2Net at a server before starting it.
//   cfgini [--server HOST] [--port N]
#include "settings/CfgIniFile.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.Load(); // a missing file starts from the defaults
    for (int i = 0; i < args.size(); ++i) {
        const QString &option = args[i];
        const QString value = args.value(i + 1);
        bool ok = !value.isEmpty();
        if (option == QLatin1String("--server")) {
            ok = ok && cfg.SetServerAddress(value);
        } else if (option == QLatin1String("--port")) {
            const int port = value.toInt(&ok);
            ok = ok && port > 0 && port < 65536;
            if (ok)
                cfg.serverPort = port;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "usage: cfgini [--server HOST] [--port N]\n");
            return 2;
        }
        ++i;
    }
    if (!cfg.Save()) {
        std::fprintf(stderr, "cfgini: %s could not be written\n", qPrintable(cfg.GetFilePath()));
        return 1;
    }
    std::printf("%s\n", qPrintable(cfg.GetFilePath()));
    return 0;
}
