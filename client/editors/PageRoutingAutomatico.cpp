/*
 * Edits three routing flags and two prefixes. The flags travel as one text with a character per
 * flag, which SetRouting splits and GetRouting joins in the same order, while DoDataExchange ties
 * them to their check boxes. One call to MayEdit decides for all five controls.
 */
#include "client/editors/PageRoutingAutomatico.h"

#include "platform/widgets/CommandText.h"
#include "client/editors/NotKnown.h"
#include "model/ProgParam.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageRoutingAutomatico.h"

namespace net {

CPageRoutingAutomatico::CPageRoutingAutomatico(QWidget *parent)
    : CEditorPage(QStringLiteral("Routing.html"), parent), m_ui(new Ui::CPageRoutingAutomatico)
{
    m_ui->setupUi(this);
}

CPageRoutingAutomatico::~CPageRoutingAutomatico() = default;

void CPageRoutingAutomatico::SetRouting(const QString &value)
{
    // "101" gives 1, 0, 1, and a short "1" gives 1, 0, 0 because missing positions count as off.
    // Any digit other than 0 is stored as 1. A masked value marks all three flags as not known,
    // whatever its length.
    for (int k = 0; k < 3; ++k)
        m_routing[k] = NotKnown::IsMasked(value)                               ? NotKnown::kFlag
            : k < value.size() && CProgParam::LeadingInt(value.mid(k, 1)) != 0 ? 1
                                                                               : 0;
}

QString CPageRoutingAutomatico::GetRouting() const
{
    using NotKnown::FlagText;
    return FlagText(m_routing[0]) + FlagText(m_routing[1]) + FlagText(m_routing[2]);
}

void CPageRoutingAutomatico::SetPrefix1(const QString &value)
{
    // The prefix is stored without dial-string decoding, unlike the telephone numbers of other
    // pages, and the getter side needs no encoding for it.
    m_prefix1 = NotKnown::Text(value, m_ui->prefix1);
}

void CPageRoutingAutomatico::SetPrefix2(const QString &value)
{
    m_prefix2 = NotKnown::Text(value, m_ui->prefix2);
}

bool CPageRoutingAutomatico::OnInitDialog()
{
    // The prefixes are taken as text: only what would end their command is refused.
    controls::KeepCommandText(m_ui->prefix1);
    controls::KeepCommandText(m_ui->prefix2);
    CEditorPage::OnInitDialog();
    EnableControls({IDC_ACTIVE, IDC_TO_LINE, IDC_TO_CELL, IDC_PREFIX1, IDC_PREFIX2}, MayEdit());
    return true;
}

void CPageRoutingAutomatico::DoDataExchange(platform::DataExchange &dx)
{
    // The index is the position in the routing text, so this mapping must agree with SetRouting
    // and GetRouting.
    platform::DDX_Check(dx, IDC_ACTIVE, m_routing[0]);
    platform::DDX_Check(dx, IDC_TO_LINE, m_routing[1]);
    platform::DDX_Check(dx, IDC_TO_CELL, m_routing[2]);
    platform::DDX_Text(dx, IDC_PREFIX1, m_prefix1);
    // Each prefix is limited to four characters; the filter set in OnInitDialog restricts which
    // characters, not how many.
    platform::DDV_MaxChars(dx, m_prefix1, 4);
    platform::DDX_Text(dx, IDC_PREFIX2, m_prefix2);
    platform::DDV_MaxChars(dx, m_prefix2, 4);
}

} // namespace net
