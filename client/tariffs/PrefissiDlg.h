#pragma once
// "Prefissi": picks known places (the model's list from "Prefissi.csv") to add to a
// prefix table. Places the table already names, by name or by digits, are left out;
// a click on a line ticks or unticks it; OK gives the ticked names, top to bottom.
#include "platform/ui/Dialog.h"

#include <QStringList>
#include <memory>

namespace Ui {
class CPrefissiDlg;
}
class QListWidget;

namespace net {

class CPrefissiDlg : public platform::Dialog
{
public:
    explicit CPrefissiDlg(QWidget *parent = nullptr);
    ~CPrefissiDlg() override;

    // The table's entries (a leading '-' is not part of the name); read at opening.
    void SetEntries(const QStringList *entries) { m_entries = entries; }
    const QStringList &Result() const { return m_result; }
    QListWidget *List() const;

    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CPrefissiDlg> m_ui;
    const QStringList *m_entries = nullptr;
    QStringList m_result;
};

} // namespace net
