/*
 * Fills a tickable list from the model each time the dialog is initialised and turns the ticks
 * into names on OK; the caller's entries are held by pointer, so they must still exist then.
 */
#include "client/tariffs/PrefissiDlg.h"

#include "model/ConfigModel.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CPrefissiDlg.h"

namespace net {

CPrefissiDlg::CPrefissiDlg(QWidget *parent) : Dialog(parent), m_ui(std::make_unique<Ui::CPrefissiDlg>())
{
    m_ui->setupUi(this);
    // A click ticks the line; the box itself does not toggle on its own.
    connect(m_ui->places, &QListWidget::itemClicked, this, [](QListWidgetItem *item) {
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

CPrefissiDlg::~CPrefissiDlg() = default;

QListWidget *CPrefissiDlg::List() const
{
    return m_ui->places;
}

bool CPrefissiDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    QListWidget *places = m_ui->places;
    places->clear();
    QStringList held;
    // Without entries every known place is offered; an excluded "-00" is held as "00", so a place
    // with digits "00" is skipped.
    if (m_entries)
        for (const QString &entry : *m_entries)
            held << (entry.startsWith(u'-') ? entry.mid(1) : entry);
    for (const KnownPrefix *known : theConfigModel().GetKnownPrefixes()) {
        if (!known || held.contains(known->name) || held.contains(known->digits))
            continue;
        auto *line = new QListWidgetItem(known->name, places);
        // Qt::ItemIsUserCheckable stays out: with it, a click on the box would toggle twice and
        // change nothing.
        line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        line->setCheckState(Qt::Unchecked);
    }
    return true;
}

void CPrefissiDlg::OnOK()
{
    // Names from an earlier OK must not pile up.
    m_result.clear();
    for (int i = 0; i < m_ui->places->count(); ++i)
        if (m_ui->places->item(i)->checkState() == Qt::Checked)
            m_result << m_ui->places->item(i)->text();
    Dialog::OnOK();
}

} // namespace net
