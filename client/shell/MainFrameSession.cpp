// How the main window ends the session, and what it reads from the server's
// INFO texts: the list of connected clients and the transfers of the others.
#include "client/shell/MainFrame.h"

#include "client/shell/ClientsBar.h"
#include "client/link/ServerLink.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/MDIFrame.h"

namespace net {

int CMainFrame::DisconnectFromServer(CServerLink &link, bool goodbye)
{
    // A socket the server closed is still a session to end.
    if (!link.IsConnected() && !link.Socket())
        return 1;
    if (goodbye && link.IsConnected())
        link.SendText(QString(), MSG_GOODBYE);
    link.Close();
    theConfigModel().SetAccessLevel(4);
    if (m_statusBar) {
        setPaneIcon(PANE_CONNECTION, IDI_LOGGED_OUT);
        setPaneIcon(PANE_TX, IDI_TX_IDLE);
        setPaneIcon(PANE_RX, IDI_RX_IDLE);
    }
    m_rxCount = 0;
    m_txCount = 0;
    link.SetLoggedIn(false);
    ApplyAccessLevel(0);
    if (m_clientsBar)
        m_clientsBar->Clear();
    return 1;
}

void CMainFrame::DisconnectFromServer(bool goodbye)
{
    DisconnectFromServer(theServerLink(), goodbye);
}

int CMainFrame::ParseInfo(const QString &text)
{
    if (!text.startsWith(u'*'))
        return 0;
    // Up to five fields after the leading '*'; '#', the end or a sixth '*' ends them.
    QStringList fields{QString()};
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'#')
            break;
        if (c == u'*') {
            if (fields.size() == 5)
                break;
            fields.append(QString());
            continue;
        }
        fields.last().append(c);
    }
    while (fields.size() < 5)
        fields.append(QString());
    const QString &kind = fields[0];

    if (kind == QLatin1String("INFO")) {
        if (fields[1] == QLatin1String("CLIENTCONN") && fields[2] == QLatin1String("START"))
            m_clientsBar->Clear();
    } else if (kind == QLatin1String("CFG")) {
        m_clientsBar->AddClient(fields[1], fields[2], CClientsBar::KindText(kind),
                                fields[3].isEmpty() ? CLocale::Tr(QStringLiteral("ADMINISTRATOR")) : fields[3]);
    } else if (kind == QLatin1String("LMP") || kind == QLatin1String("LCR")) {
        m_clientsBar->AddClient(fields[1], fields[2], CClientsBar::KindText(kind), QString());
    } else if (kind == QLatin1String("CLIENTTX") || kind == QLatin1String("CLIENTRX")) {
        const bool tx = kind == QLatin1String("CLIENTTX");
        int &count = tx ? m_txCount : m_rxCount;
        const QString identity = fields[4].isEmpty() ? CLocale::Tr(QStringLiteral("ADMINISTRATOR")) : fields[4];
        if (fields[1] == QLatin1String("END")) {
            count = std::max(0, count - 1);
            m_clientsBar->SetClientState(fields[2], fields[3], identity, CClientsBar::Idle);
        } else if (fields[1] == QLatin1String("START")) {
            m_clientsBar->SetClientState(fields[2], fields[3], identity,
                                         tx ? CClientsBar::Sending : CClientsBar::Receiving);
            ++count;
        }
        UpdateTransferIcons();
    }
    return 1;
}

} // namespace net
