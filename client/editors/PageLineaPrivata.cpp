/*
 * Edits two services, a transfer and a notice, each with a number, a note and an outgoing line,
 * plus a ring count. Dial numbers are decoded to display form when set and encoded again when
 * read. Texts and rings pass through DoDataExchange, while the two line choices live in their own
 * list objects: OnInitDialog fills these from the stored values and OnOK reads them back, so the
 * line setters must run before OnInitDialog. Both line lists are enabled or disabled by
 * updateLines, which runs on text changes and at the end of initialisation.
 */
#include "client/editors/PageLineaPrivata.h"

#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/CommandText.h"
#include "client/editors/PageAbilitazioniGenerali.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageLineaPrivata.h"

#include <QEvent>

namespace net {

namespace {
const QString kDialChars = QStringLiteral("0123456789*#P");
constexpr int kVoiceMailParam = 24;
constexpr int kTransferLineParam = 4;
constexpr int kNoticeLineParam = 14;

// The right to edit comes from the password level of the parameter itself, so fields on this page
// can differ in who may change them.
bool mayEdit(int n)
{
    return CEditorPage::MayEdit(theConfigModel().GetParam(n).GetPasswordLevel());
}
} // namespace

CPageLineaPrivata::CPageLineaPrivata(QWidget *parent)
    : CEditorPage(QStringLiteral("LineaPrivata.html"), parent), m_ui(new Ui::CPageLineaPrivata)
{
    m_ui->setupUi(this);
    connect(m_ui->transferNumber, &QLineEdit::textChanged, this, [this] { updateLines(); });
    connect(m_ui->noticeNumber, &QLineEdit::textChanged, this, [this] { updateLines(); });
}

CPageLineaPrivata::~CPageLineaPrivata() = default;

void CPageLineaPrivata::SetTransferNumber(const QString &value)
{
    // The mask is handled before decoding, and the edit is passed along because NotKnown::Text
    // works on the widget as well as the value.
    m_transferNumber = CConfigModel::DecodeDialString(NotKnown::Text(value, m_ui->transferNumber));
}

QString CPageLineaPrivata::GetTransferNumber() const
{
    return CConfigModel::EncodeDialString(m_transferNumber);
}

void CPageLineaPrivata::SetNoticeNumber(const QString &value)
{
    m_noticeNumber = CConfigModel::DecodeDialString(NotKnown::Text(value, m_ui->noticeNumber));
}

QString CPageLineaPrivata::GetNoticeNumber() const
{
    return CConfigModel::EncodeDialString(m_noticeNumber);
}

void CPageLineaPrivata::SetTransferNote(const QString &value)
{
    m_transferNote = NotKnown::Text(value, m_ui->transferNote);
}

void CPageLineaPrivata::SetNoticeNote(const QString &value)
{
    m_noticeNote = NotKnown::Text(value, m_ui->noticeNote);
}

void CPageLineaPrivata::SetRings(const QString &value)
{
    m_rings = ListIndexOf(value);
}

bool CPageLineaPrivata::voiceMailSet()
{
    // Read from the configuration model on each call, so a voice-mail extension entered elsewhere
    // counts without this page keeping a copy.
    return !theConfigModel().GetParam(kVoiceMailParam).GetValue().isEmpty();
}

bool CPageLineaPrivata::OnInitDialog()
{
    m_ui->transferNumber->SetAllowedChars(kDialChars);
    m_ui->noticeNumber->SetAllowedChars(kDialChars);
    controls::KeepCommandText(m_ui->transferNote);
    controls::KeepCommandText(m_ui->noticeNote);
    // Items go in as 0 to 9 in order, so the list index is the ring count itself; GetRings relies
    // on this when it returns m_rings as text.
    for (int n = 0; n <= 9; ++n)
        m_ui->rings->addItem(QString::number(n));
    CEditorPage::OnInitDialog();
    QFont bold = m_ui->warning->font();
    bold.setWeight(QFont::Bold);
    m_ui->warning->setFont(bold);
    m_transferLines.Fill(m_ui->transferLine, m_transferLine);
    m_noticeLines.Fill(m_ui->noticeLine, m_noticeLine);
    // Must be set before the updateLines call below, which would otherwise return early and leave
    // both line lists in their initial state.
    m_linesFilled = true;

    // Each control is tied to its own parameter number; the two line lists are left to updateLines
    // because they also depend on the texts.
    EnableControls({IDC_TRANSFER_NUMBER}, mayEdit(6));
    EnableControls({IDC_TRANSFER_NOTE}, mayEdit(123));
    EnableControls({IDC_RINGS}, mayEdit(7));
    EnableControls({IDC_NOTICE_NUMBER}, mayEdit(15));
    EnableControls({IDC_NOTICE_NOTE}, mayEdit(121));
    updateLines();
    return true;
}

// A line for a service only once it has a number (the notice also needs the
// voice-mail extension), and only for a login that may change where it goes.
void CPageLineaPrivata::updateLines()
{
    if (!m_linesFilled)
        return;
    // Reads the edit, not m_transferNumber, so the list follows typing before any data exchange.
    // With an empty number it is disabled even if the login may edit parameter 4.
    EnableControls({IDC_TRANSFER_LINE}, !m_ui->transferNumber->text().isEmpty() && mayEdit(kTransferLineParam));
    EnableControls({IDC_NOTICE_LINE},
                   !m_ui->noticeNumber->text().isEmpty() && voiceMailSet() && mayEdit(kNoticeLineParam));
}

void CPageLineaPrivata::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Text(dx, IDC_TRANSFER_NUMBER, m_transferNumber);
    platform::DDV_MaxChars(dx, m_transferNumber, 26);
    platform::DDX_Text(dx, IDC_TRANSFER_NOTE, m_transferNote);
    platform::DDV_MaxChars(dx, m_transferNote, 30);
    DDX_ListIndex(dx, IDC_RINGS, m_rings);
    platform::DDX_Text(dx, IDC_NOTICE_NUMBER, m_noticeNumber);
    platform::DDV_MaxChars(dx, m_noticeNumber, 26);
    platform::DDX_Text(dx, IDC_NOTICE_NOTE, m_noticeNote);
    platform::DDV_MaxChars(dx, m_noticeNote, 30);
}

void CPageLineaPrivata::OnOK()
{
    // The line lists take no part in DoDataExchange, so their choices are copied here; without
    // this the getters would still return the values from before the edit.
    m_transferLine = m_transferLines.Value();
    m_noticeLine = m_noticeLines.Value();
    CEditorPage::OnOK();
}

// Dialogs see every event of the program first (see platform::Dialog).
bool CPageLineaPrivata::eventFilter(QObject *watched, QEvent *event)
{
    // Warns when the user leaves a filled notice number while no voice-mail extension is
    // configured. The number is kept and the event still goes on to the base class, so focus moves
    // as usual.
    if (watched == m_ui->noticeNumber && event->type() == QEvent::FocusOut && !m_ui->noticeNumber->text().isEmpty()
        && !voiceMailSet())
        UserMessage(QStringLiteral("Per poter attivare questa prestazione è necessario prima configurare il derivato "
                                   "segreteria!"),
                    platform::MB_ICONEXCLAMATION);
    return CEditorPage::eventFilter(watched, event);
}

} // namespace net
