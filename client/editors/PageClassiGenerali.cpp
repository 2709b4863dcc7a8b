/*
 * Holds two rows of switches, twelve and six, and shows each switch in a check box with a
 * consecutive id. Flag i of a row is the row's first id plus i, in the set-up as in the exchange.
 */
#include "client/editors/PageClassiGenerali.h"

#include "platform/ui/DataExchange.h"
#include "ui_CPageClassiGenerali.h"

namespace net {

CPageClassiGenerali::CPageClassiGenerali(QWidget *parent)
    : CEditorPage(QStringLiteral("ClassiDiAbilitazioneGiornoNotte.html"), parent), m_ui(new Ui::CPageClassiGenerali)
{
    m_ui->setupUi(this);
}

CPageClassiGenerali::~CPageClassiGenerali() = default;

QString CPageClassiGenerali::GetTelephoneClass() const
{
    return FlagsToText(m_telephone);
}

QString CPageClassiGenerali::GetIntercomClass() const
{
    return FlagsToText(m_intercom);
}

bool CPageClassiGenerali::OnInitDialog()
{
    CEditorPage::OnInitDialog();
    const bool editable = MayEdit(); // classes are settings of the main password
    for (int i = 0; i < kTelephoneFlags; ++i)
        EnableControls({IDC_TELEPHONE_FIRST + i}, editable);
    for (int i = 0; i < kIntercomFlags; ++i)
        EnableControls({IDC_INTERCOM_FIRST + i}, editable);
    return true;
}

void CPageClassiGenerali::DoDataExchange(platform::DataExchange &dx)
{
    // The two id ranges touch: the last telephone box is 1088 + 11 = 1099 and the first intercom
    // box is 1100. A thirteenth telephone flag would land on an intercom box.
    for (int i = 0; i < kTelephoneFlags; ++i)
        platform::DDX_Check(dx, IDC_TELEPHONE_FIRST + i, m_telephone[size_t(i)]);
    for (int i = 0; i < kIntercomFlags; ++i)
        platform::DDX_Check(dx, IDC_INTERCOM_FIRST + i, m_intercom[size_t(i)]);
}

} // namespace net
