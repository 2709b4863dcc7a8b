/*
 * Keeps a list control and m_records in parallel: row i of the list shows record i, and paintRow
 * relies on it to colour a row from its record's state. AddClient and Clear change both together,
 * and any new way to add, remove or sort rows has to do the same.
 */
#include "client/shell/ClientsBar.h"

#include "platform/widgets/ListCtrls.h"
#include "platform/core/Locale.h"
#include "platform/ui/Controls.h"

#include <QHeaderView>
#include <QVBoxLayout>

namespace net {

namespace {
const char *const kColumns[] = {"Nome", "Numero", "Tipo", "Interno"};
}

CClientsBar::CClientsBar(QWidget *parent) : CDockingBar(parent), m_list(new CPlainListCtrl(ClientArea()))
{
    auto *layout = new QVBoxLayout(ClientArea());
    // The list sits 9 pixels in from the bar's edges (a little more at the right and bottom).
    layout->setContentsMargins(9, 9, 10, 17);
    layout->addWidget(m_list);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setColumnCount(4);
    for (int c = 0; c < 4; ++c)
        m_list->setColumnWidth(c, 100);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RetranslateHeaders();
}

CClientsBar::~CClientsBar() = default;

QString CClientsBar::KindText(const QString &token)
{
    if (token == QLatin1String("CFG"))
        return CLocale::Tr(QStringLiteral("Configuratore"));
    if (token == QLatin1String("LMP"))
        return CLocale::Tr(QStringLiteral("Campo lampade"));
    if (token == QLatin1String("LCR"))
        return CLocale::Tr(QStringLiteral("LCR"));
    // An unknown token is shown as it is.
    return token;
}

QColor CClientsBar::StateColour(quint8 state)
{
    switch (state) {
    case Receiving: return QColor(0, 255, 0);
    case Sending: return QColor(255, 0, 0);
    default: return QColor(0, 0, 0);
    }
}

void CClientsBar::Clear()
{
    m_records.clear();
    m_list->clear();
}

// The kind must be the text that KindText gives, not the token, because SetClientState compares
// records with that text. A new client starts idle, in black.
void CClientsBar::AddClient(const QString &name, const QString &number, const QString &kind, const QString &extension)
{
    auto *row = new QTreeWidgetItem(m_list);
    row->setText(0, name);
    row->setText(1, number);
    row->setText(2, kind);
    row->setText(3, extension);
    m_records.append(ClientRecord{number, kind, extension, Idle});
    paintRow(int(m_records.size()) - 1);
}

void CClientsBar::SetClientState(const QString &number, const QString &kindToken, const QString &extension,
                                 quint8 state)
{
    const QString kind = KindText(kindToken);
    // Number, kind and extension must all match. Of identical clients only the first changes
    // colour.
    for (int i = 0; i < m_records.size(); ++i) {
        ClientRecord &r = m_records[i];
        if (r.number == number && r.kind == kind && r.extension == extension) {
            r.state = state;
            paintRow(i);
            return;
        }
    }
}

void CClientsBar::paintRow(int row)
{
    QTreeWidgetItem *item = m_list->topLevelItem(row);
    // A row missing from either side is left unpainted.
    if (!item || row >= m_records.size())
        return;
    const QColor colour = StateColour(m_records[row].state);
    for (int c = 0; c < 4; ++c)
        item->setForeground(c, colour);
}

// Renews the column titles only; the rows keep the texts they were added with.
void CClientsBar::RetranslateHeaders()
{
    QStringList headers;
    for (const char *h : kColumns)
        headers << CLocale::Tr(QString::fromLatin1(h));
    m_list->setHeaderLabels(headers);
}

} // namespace net
