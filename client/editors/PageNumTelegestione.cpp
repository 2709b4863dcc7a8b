/*
 * Shows ten telephone numbers of one kind, with an instruction, a picture and for two kinds a
 * switch. The kind picks a row of a constant table and has to be set before OnInitDialog, which
 * builds the texts and visibility from it. The numbers sit in a slot container that DoDataExchange
 * moves to and from the edits.
 */
#include "client/editors/PageNumTelegestione.h"

#include "platform/widgets/CharFilterEdit.h"
#include "client/editors/DialogSupport.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "ui_CPageNumTelegestione.h"

namespace net {

namespace {

struct KindText {
    const char *instruction;
    bool cliNote; // followed by the note on caller identification
    int icon;
};
// Indexed by the Kind enum, so rows must stay in its order. A kind added without a row would still
// compile and leave a null instruction with icon 0.
constexpr KindText kKindTexts[CPageNumTelegestione::kKinds] = {
    {"Inserire i numeri di emergenza che tutti gli interni potranno utilizzare senza nessuna restrizione. Es: "
     "112,113,115,118...",
     false, 264},
    {"Inserire i numeri telefonici degli utenti autorizzati all'amministrazione remota del centralino.", true, 265},
    {"Inserire i numeri telefonici degli utenti autorizzati al teleazionamento remoto dei relay e al room monitor "
     "remoto.",
     true, 467},
    {"Inserire i numeri telefonici delle chiamate da considerare sempre come fax.", true, 148},
    {"Inserire i numeri telefonici delle chiamate da considerare non permesse su questa linea", false, 500},
    {"Inserire i numeri telefonici delle chiamate da considerare non permesse sull'intero PABX", false, 500},
    {"Inserire i numeri telefonici che possono utilizzare la prestazione di attivazione relè su base CLI", false, 236},
};

} // namespace

CPageNumTelegestione::CPageNumTelegestione(QWidget *parent)
    : CEditorPage(QStringLiteral("NumeriTelefonici1.html"), parent), m_ui(std::make_unique<Ui::CPageNumTelegestione>())
{
    m_ui->setupUi(this);
}

CPageNumTelegestione::~CPageNumTelegestione() = default;

bool CPageNumTelegestione::OnInitDialog()
{
    // Slot ids are not one run: SlotId gives 1085 for slot 0, then 1093 for slot 1 up to 1101 for
    // slot 9, so loops go through it.
    for (int i = 0; i < kSlots; ++i)
        Item<CCharFilterEdit>(SlotId(i))->SetAllowedChars(QStringLiteral("0123456789*#P"));
    CEditorPage::OnInitDialog();
    // A kind outside the table falls back to row 0: kind 9, for example, shows the emergency
    // instruction.
    const KindText &kind = kKindTexts[m_kind < kKinds ? m_kind : 0];
    QString instruction = CLocale::Tr(QString::fromUtf8(kind.instruction));
    if (kind.cliNote)
        instruction += u'\n' + CLocale::Tr(QStringLiteral("NB: Questa prestazione è utilizzabile se è presente il servizio CLI."));
    SetDlgItemText(IDC_INSTRUCTION, instruction);
    m_ui->icon->setPixmap(DialogSupport::Picture(kind.icon));
    // Hidden for the other kinds, but m_active is still exchanged with the box in DoDataExchange.
    m_ui->active->setVisible(m_kind == RelayRemote || m_kind == Fax);

    const bool mayEdit = MayEdit();
    for (int i = 0; i < kSlots; ++i)
        GetDlgItem(SlotId(i))->setEnabled(mayEdit);
    m_ui->active->setEnabled(mayEdit);
    return true;
}

void CPageNumTelegestione::DoDataExchange(platform::DataExchange &dx)
{
    for (int i = 0; i < kSlots; ++i) {
        platform::DDX_Text(dx, SlotId(i), m_numbers[i]);
        // The limit applies to the display form, which is what the edit and m_numbers exchange
        // here.
        platform::DDV_MaxChars(dx, m_numbers[i], 26);
    }
    platform::DDX_Check(dx, IDC_ACTIVE, m_active);
}

} // namespace net
