/*
 * Holds the general settings between their stored text and the page's controls. The setters turn
 * list values into indexes and texts into what the edits show, DoDataExchange moves these fields
 * to and from the controls, and the getters give them back as text. A text that is not known
 * becomes an empty field with a placeholder in its edit, and a list value that is not known
 * becomes an index without a choice. The login's right to edit decides both which controls are
 * enabled and whether the password is exchanged.
 */
#include "client/editors/PageAbilitazioniGenerali.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "ui_CPageAbilitazioniGenerali.h"

#include "platform/ui/DataExchange.h"

namespace net {

namespace {
const QString kDigits = QStringLiteral("0123456789");
const QString kDialChars = QStringLiteral("0123456789*#P");
} // namespace

quint8 ListIndexOf(const QString &value)
{
    if (NotKnown::IsMasked(value))
        return NotKnown::kNoChoice;
    const int n = CProgParam::LeadingInt(value);
    // The range is checked before narrowing, since 256 cast to quint8 would become 0 and pick the
    // first item. "3" gives 3, "300" gives 255.
    return n >= 0 && n <= 255 ? quint8(n) : quint8(255);
}

CPageAbilitazioniGenerali::CPageAbilitazioniGenerali(QWidget *parent)
    : CEditorPage(QStringLiteral("Abilitazioni.html"), parent), m_ui(new Ui::CPageAbilitazioniGenerali)
{
    m_ui->setupUi(this);
}

CPageAbilitazioniGenerali::~CPageAbilitazioniGenerali() = default;

void CPageAbilitazioniGenerali::SetMusicOnHold(const QString &value)
{
    m_music = ListIndexOf(value);
}

QString CPageAbilitazioniGenerali::GetMusicOnHold() const
{
    return QString::number(m_music);
}

void CPageAbilitazioniGenerali::SetDisaMode(const QString &value)
{
    m_disaMode = ListIndexOf(value);
}

QString CPageAbilitazioniGenerali::GetDisaMode() const
{
    return QString::number(m_disaMode);
}

void CPageAbilitazioniGenerali::SetPagingMode(const QString &value)
{
    m_pagingMode = ListIndexOf(value);
}

QString CPageAbilitazioniGenerali::GetPagingMode() const
{
    return QString::number(m_pagingMode);
}

void CPageAbilitazioniGenerali::SetOwnAreaPrefix(const QString &value)
{
    // The marks are taken out before decoding, so the decoder sees an empty text for a prefix that
    // is not known.
    m_ownAreaPrefix = CConfigModel::DecodeDialString(NotKnown::Text(value, m_ui->ownAreaPrefix));
}

QString CPageAbilitazioniGenerali::GetOwnAreaPrefix() const
{
    return CConfigModel::EncodeDialString(m_ownAreaPrefix);
}

void CPageAbilitazioniGenerali::SetInternationalPrefix(const QString &value)
{
    // Kept as given, without the decoding the own area prefix goes through.
    m_internationalPrefix = NotKnown::Text(value, m_ui->internationalPrefix);
}

void CPageAbilitazioniGenerali::SetMainPassword(const QString &value)
{
    m_password = NotKnown::Text(value, m_ui->mainPassword);
}

bool CPageAbilitazioniGenerali::OnInitDialog()
{
    m_ui->mainPassword->SetAllowedChars(kDigits);
    m_ui->ownAreaPrefix->SetAllowedChars(kDialChars);
    m_ui->internationalPrefix->SetAllowedChars(kDialChars);
    // An item's position is the value stored for it: "Esterna" is index 3, so GetMusicOnHold gives
    // "3". Adding or moving items changes what stored values mean.
    FillList(IDC_MUSIC, {"Nessuna", "Fabbrica", "Ricevuta da PC", "Esterna", "Registrata da telefono"});
    FillList(IDC_PAGING, {"Paging generale standard", "Paging generale con azionamento ATT1"});
    FillList(IDC_DISA_MODE, {"Disa", "Risponditore"});
    CEditorPage::OnInitDialog();

    m_ui->boardWarning->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));
    // Read once as the page opens; a later change of the flag does not update the warning.
    m_ui->boardWarning->setVisible(g_answeringMachinePresent == 0);
    EnableControls({IDC_PASSWORD, IDC_MUSIC, IDC_OWN_PREFIX, IDC_INTERNATIONAL_PREFIX, IDC_DISA_MODE, IDC_PAGING},
                   MayEdit());
    return true;
}

void CPageAbilitazioniGenerali::DoDataExchange(platform::DataExchange &dx)
{
    // The main password never reaches the window of a login that may not change it.
    if (MayEdit()) {
        // When this is skipped, m_password keeps what SetMainPassword stored, and GetMainPassword
        // returns that unchanged.
        platform::DDX_Text(dx, IDC_PASSWORD, m_password);
        platform::DDV_MaxChars(dx, m_password, 4);
    }
    // Each length check comes straight after its field's exchange, to test the text just moved.
    // The four characters are counted in display form, before GetOwnAreaPrefix encodes them.
    platform::DDX_Text(dx, IDC_OWN_PREFIX, m_ownAreaPrefix);
    platform::DDV_MaxChars(dx, m_ownAreaPrefix, 4);
    platform::DDX_Text(dx, IDC_INTERNATIONAL_PREFIX, m_internationalPrefix);
    platform::DDV_MaxChars(dx, m_internationalPrefix, 4);
    DDX_ListIndex(dx, IDC_MUSIC, m_music);
    DDX_ListIndex(dx, IDC_PAGING, m_pagingMode);
    DDX_ListIndex(dx, IDC_DISA_MODE, m_disaMode);
}

} // namespace net
