// cfgini: sets the server address and TCP port in the configuration client's
// settings file (CFGIniFile.cfg in the user's Config folder), keeping every other
// value, so a script can point Veldmark2Net at a server before starting it. A file
// that cannot be read as one (truncated, foreign) is kept beside the new one as the
// first free of CFGIniFile.cfg.damaged, .damaged.2 ..., and said. It speaks as the run
// command that starts it does: the server's language, from the server's translation database.
//   cfgini [--server HOST] [--port N]
#include "platform/core/Locale.h"
#include "settings/CfgIniFile.h"
#include "settings/ServIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>

namespace {
void say(const QString &text)
{
    std::fprintf(stderr, "cfgini: %s\n", text.toLocal8Bit().constData());
}
} // namespace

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

    CLocale::SetProgramDefaults(ServerLanguage(), QString::fromLatin1(CServIniFile::kLocaleFile));
    CCfgIniFile &cfg = theCfgIniFile();
    const QString path = cfg.GetFilePath();
    // A missing file starts from the defaults; so does one that is not sound, once
    // a copy of it is kept.
    if (!cfg.Load() && QFile::exists(path)) {
        QString why;
        const QString kept = cfg.Damaged().Keep(path, true, &why);
        if (kept.isEmpty()) {
            say(Loc(QStringLiteral("%1 non è un file di impostazioni valido (%2) e non è stato possibile conservarlo "
                                   "come %3 (%4); non viene scritto nulla"))
                    .arg(path, cfg.LastLoadError(), path + QStringLiteral(".damaged"), why));
            return 1;
        }
        say(Loc(QStringLiteral("%1 non è un file di impostazioni valido (%2): è conservato come %3; il nuovo parte "
                               "dai valori predefiniti"))
                .arg(path, cfg.LastLoadError(), kept));
    }
    if (!server.isEmpty() && !cfg.SetServerAddress(server)) {
        say(Loc(QStringLiteral("l'indirizzo del server %1 è più lungo di quanto il file delle impostazioni contenga"))
                .arg(server));
        return 2;
    }
    if (port > 0)
        cfg.serverPort = port;
    if (!cfg.Save()) {
        say(Loc(QStringLiteral("%1 non può essere scritto: %2")).arg(path, cfg.LastSaveError()));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
