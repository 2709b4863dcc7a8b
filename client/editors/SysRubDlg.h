#pragma once
// "Rubrica di sistema": the exchange's 100 short-dial entries (code, number, note).
// It lists them by a search criterion, edits one entry at a time and saves or
// loads the whole book as a .rub file. It works on the launcher's copy of the
// phone-book section, which only "Conferma" brings back into the model. The
// number and note fields edit the entry highlighted in the list (EntryFields.h).
#include "platform/ui/Dialog.h"

#include <QVariant>
#include <memory>
#include <optional>

namespace Ui {
class CSysRubDlg;
}
namespace platform {
class EntryFields;
}
class CRubricaData;
class QTreeWidget;

namespace net {

class CSysRubDlg : public platform::Dialog
{
public:
    enum : int {
        IDC_SEARCH_GROUP = 1110, IDC_KIND = 1112, IDC_FROM_LABEL = 1126, IDC_FROM = 1114, IDC_TO_LABEL = 1127,
        IDC_TO = 1116, IDC_INITIAL_PART = 1117, IDC_ANYWHERE = 1118, IDC_SHOW_ALL = 1115, IDC_FIND = 1119,
        IDC_CODE_GROUP = 1120, IDC_NUMBER = 1121, IDC_NOTE = 1122, IDC_UPDATE = 1125, IDC_LIST = 1109,
        IDC_SAVE = 9, IDC_OPEN = 7, IDC_HELP = 1456,
    };
    // The kinds of "Trova per:".
    enum Kind : int { ByIndex, ByName, ByPrefix, NotSet };

    explicit CSysRubDlg(QWidget *parent = nullptr);
    ~CSysRubDlg() override;

    // The section copy the dialog edits (the launcher's).
    void SetRubrica(CRubricaData *book) { m_book = book; }
    // Set once an entry was written ("Aggiorna", Return, a question's "Sì"); Cancel
    // then asks first.
    bool IsModified() const { return m_modified != 0; }
    QTreeWidget *List() const;
    platform::EntryFields &Fields() const { return *m_fields; }

    bool OnInitDialog() override;
    void OnOK() override;
    // Its own question before Escape or the close: the fields typed and the entries
    // written (the fields follow the list, the "Trova per" choice only chooses).
    bool MayDropWork() override;
    // The layout's button 9 is "Salva Rubrica".
    void OnHelp() override { OnSave(); }
    bool OnCommand(int id) override;

    void OnKindChanged();
    void OnShowAll();
    void FillList();
    void OnUpdate();
    void OnSave();
    void OnOpen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSearchControls();
    bool listed(const QString &code, const QString &number, const QString &note) const;
    void addRow(const QString &code, const QString &number, const QString &note);
    void enableEditGroup(bool enable);
    void showEntry(const QVariant &code);
    std::optional<QVariant> writeEntry(const QVariant &code);
    // After the list was filled again: the entry the fields stand for stays theirs.
    void listRefilled();
    // The list reached by Tab shows an entry: the current one, else its first.
    void highlightOnKeyboardFocus();

    std::unique_ptr<Ui::CSysRubDlg> m_ui;
    std::unique_ptr<platform::EntryFields> m_fields;
    QString m_codeCaption;
    int m_modified = 0;
    CRubricaData *m_book = nullptr;
    int m_kind = ByIndex;
};

// "Salva Rubrica": the book written whole to a .rub file the user picks; false when
// cancelled or not written (said to the user).
bool SavePhoneBookAs(const CRubricaData &book, QWidget *parent);

} // namespace net
