/*
 * Edits ten short dialling prefixes of one kind, which only decides the picture. The slots convert
 * and hold the values, and DoDataExchange moves them to and from the edits.
 */
#include "client/editors/PagePrefissiAbilitati.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/DialogSupport.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPagePrefissiAbilitati.h"

#include <QLabel>

namespace net {

CPagePrefissiAbilitati::CPagePrefissiAbilitati(QWidget *parent)
    : CEditorPage(QStringLiteral("PrefissiAbilitati.html"), parent), m_ui(std::make_unique<Ui::CPagePrefissiAbilitati>())
{
    m_ui->setupUi(this);
}

CPagePrefissiAbilitati::~CPagePrefissiAbilitati() = default;

bool CPagePrefissiAbilitati::OnInitDialog()
{
    for (int i = 0; i < kSlots; ++i)
        Item<CCharFilterEdit>(IDC_SLOT0 + i)->SetAllowedChars(QStringLiteral("0123456789*#P"));
    CEditorPage::OnInitDialog();
    static const int icons[] = {263, 260, 262};
    // A kind above 2 falls back to the first picture: kind 7 shows icon 263.
    m_ui->icon->setPixmap(DialogSupport::Picture(icons[m_kind < 3 ? m_kind : 0]));
    for (int i = 0; i < kSlots; ++i)
        GetDlgItem(IDC_SLOT0 + i)->setEnabled(MayEdit());
    return true;
}

void CPagePrefissiAbilitati::DoDataExchange(platform::DataExchange &dx)
{
    // The edits have consecutive ids, 1221 to 1230, so the slot number is simply added; a new id
    // layout would break each loop here.
    for (int i = 0; i < kSlots; ++i) {
        platform::DDX_Text(dx, IDC_SLOT0 + i, m_slots[i]);
        platform::DDV_MaxChars(dx, m_slots[i], 4);
    }
}

} // namespace net
