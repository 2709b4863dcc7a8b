#pragma once
// The docking bar of the main window that lists every client connected to the
// server: configuration clients, lamp-field monitors and LCR editors. Rows of
// clients receiving programming data are green, of clients sending it red.
#include "platform/widgets/DockingBar.h"

#include <QList>
#include <QString>

class CPlainListCtrl;

namespace net {

struct ClientRecord {
    QString number;
    QString kind;
    QString extension;
    quint8 state = 0; // 0 idle, 1 receiving, 2 sending programming data
};

class CClientsBar : public CDockingBar
{
public:
    enum : int { IDC_LIST = 1000 };
    enum State : quint8 { Idle = 0, Receiving = 1, Sending = 2 };

    explicit CClientsBar(QWidget *parent = nullptr);
    ~CClientsBar() override;

    void Clear();
    // A row with the texts as they are, and its record.
    void AddClient(const QString &name, const QString &number, const QString &kind, const QString &extension);
    // The first client with that number, kind (a token: CFG, LMP, LCR) and extension
    // takes the state; nothing changes when none matches.
    void SetClientState(const QString &number, const QString &kindToken, const QString &extension, quint8 state);
    void RetranslateHeaders();

    // The translated text of a kind token ("CFG" "Configuratore", "LMP" "Campo lampade", "LCR").
    static QString KindText(const QString &token);
    // Text colour of a row's state.
    static QColor StateColour(quint8 state);

    CPlainListCtrl *List() const { return m_list; }
    const QList<ClientRecord> &Records() const { return m_records; }

private:
    void paintRow(int row);

    QList<ClientRecord> m_records;
    CPlainListCtrl *m_list;
};

} // namespace net
