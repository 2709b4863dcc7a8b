/*
 * Unpacks the exchange's hardware string into flags and digits, shows them as seventeen list rows
 * and packs the choices back into a string. SetHardware has to run before the dialog opens,
 * because OnInitDialog fills the rows from the fields it sets. OnOK moves the rows' choices back
 * into those fields, and GetHardware builds the string from them. Two flags steer all of this:
 * m_readOnly, taken from the session when the dialog opens, and m_notKnown, taken from a masked
 * value.
 */
#include "client/editors/HardwareDlg.h"

#include <QListWidget>
#include "platform/widgets/XListCtrl.h"
#include "client/editors/EditorPage.h"
#include "client/link/ServerLink.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CHardwareDlg.h"

#include <QHeaderView>

namespace net {

namespace {
// The result keeps the order of the texts, which matters because positions in these lists are
// stored as values. A leading space is part of the text that is looked up.
QStringList translated(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << CLocale::Tr(QString::fromUtf8(t));
    return out;
}

quint8 digitAt(const QString &value, int position)
{
    return quint8(CProgParam::LeadingInt(value.mid(position, 1)));
}
} // namespace

CHardwareDlg::CHardwareDlg(QWidget *parent) : Dialog(parent), m_ui(new Ui::CHardwareDlg)
{
    m_ui->setupUi(this);
}

// Defined here, where ui_CHardwareDlg.h is included, because the unique_ptr can only delete a
// complete type and the header merely declares Ui::CHardwareDlg.
CHardwareDlg::~CHardwareDlg() = default;

void CHardwareDlg::SetHardware(const QString &value)
{
    m_notKnown = NotKnown::IsMasked(value);
    if (m_notKnown) {
        m_lines.fill(NotKnown::kFlag);
        m_extensions.fill(NotKnown::kFlag);
        m_intercom = m_answering = NotKnown::kNoChoice;
        return;
    }
    // Only the first 16 characters are required. With a text of exactly 16, the hidden, intercom
    // and answering fields keep their earlier values, which are zero in a new dialog.
    if (value.size() < 16)
        return;
    // Characters 0 to 2 are the lines, 3 is skipped, 4 to 15 are the extension boards and 16 to 18
    // are single digits. For example "1000110000000000021" means line board 1, extension boards 41
    // and 42, intercom choice 2 (" 1+n") and an answering machine.
    for (int p = 0; p < value.size() && p < 19; ++p) {
        if (p <= 2)
            m_lines[size_t(p)] = value[p] == u'1' ? 1 : 0;
        else if (p >= 4 && p <= 15)
            m_extensions[size_t(p - 4)] = value[p] == u'1' ? 1 : 0;
        else if (p == 16)
            m_hidden = digitAt(value, p);
        else if (p == 17)
            m_intercom = digitAt(value, p);
        else if (p == 18)
            m_answering = digitAt(value, p);
    }
}

QString CHardwareDlg::GetHardware() const
{
    QString out;
    for (int f : m_lines)
        out += NotKnown::FlagChar(f);
    // Character 3 goes out as '0' whatever came in. A caller looking for changes must therefore
    // compare two results of GetHardware, as OnHardwareDialog does, and not the string it passed
    // in.
    out += u'0';
    for (int f : m_extensions)
        out += NotKnown::FlagChar(f);
    if (!m_notKnown)
        return out + QString::number(m_hidden) + QString::number(m_intercom) + QString::number(m_answering);
    // The hidden character is never the user's: a value not known stays so, in part
    // when boards were chosen.
    out += NotKnown::kMark + NotKnown::DigitText(m_intercom) + NotKnown::DigitText(m_answering);
    const bool chosen = out.count(NotKnown::kMark) < out.size() - 1;
    return chosen ? out : NotKnown::Masked(out);
}

// The list shows what the exchange reports while connected; a refused or missing
// login never chooses boards.
bool CHardwareDlg::MayChoose()
{
    return !theServerLink().IsConnected() && CEditorPage::AccessLevel() == 2;
}

// Rows 0 to 11 are extension boards, 12 to 14 line boards, 15 the intercom and 16 the answering
// machine. The reference is to a member that stays empty until OnInitDialog has filled it.
const QStringList &CHardwareDlg::Choices(int row) const
{
    if (row < 12)
        return m_extensionChoices;
    if (row < kRowIntercom)
        return m_lineChoices;
    return row == kRowIntercom ? m_intercomChoices : m_answeringChoices;
}

void CHardwareDlg::DoDataExchange(platform::DataExchange &dx)
{
    // m_list is null until this binding, and the code that fills or reads the rows uses it without
    // a check.
    platform::DDX_Control(dx, IDC_BOARDS, m_list);
}

bool CHardwareDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    // These lists must be ready before fillRows. For the intercom, the position of a text is the
    // digit stored in the string, so " Dulex" is 3; reordering the texts would change the meaning
    // of stored values.
    m_extensionChoices = translated({" Assente", " Presente"});
    m_lineChoices = m_extensionChoices;
    m_answeringChoices = m_extensionChoices;
    m_intercomChoices = translated({" Assente", " 4+n", " 1+n", " Dulex", " Dorvox"});
    m_readOnly = !MayChoose();

    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({CLocale::Tr(QStringLiteral("Scheda")), CLocale::Tr(QStringLiteral("Valore"))});
    m_list->headerItem()->setTextAlignment(0, Qt::AlignCenter);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    const int w = m_list->width() - 2;
    // The first column takes about two thirds: with w = 320 it gets 320 * 43 / 64 = 215, and the
    // second gets 320 - 215 - 2 = 103.
    const int first = w * 43 / 64;
    m_list->header()->resizeSection(0, first);
    m_list->header()->resizeSection(1, w - first - 2);
    fillRows();
    // Taken after the rows are filled, as the state HoldsTypedWork compares with. A choice changed
    // and then put back counts as no change.
    m_filledChoices = rowChoices();
    return true;
}

QStringList CHardwareDlg::rowChoices() const
{
    QStringList out;
    for (int r = 0; r < kRows; ++r)
        out << m_list->GetComboText(r, 1);
    return out;
}

bool CHardwareDlg::HoldsTypedWork() const
{
    return !m_readOnly && rowChoices() != m_filledChoices;
}

void CHardwareDlg::fillRows()
{
    const QString extension = CLocale::Tr(QStringLiteral("Scheda interno"));
    const QString line = CLocale::Tr(QStringLiteral("Scheda linea"));
    for (int r = 0; r < kRows; ++r) {
        QString name;
        int value = 0;
        if (r < 12) {
            name = QStringLiteral("%1 %2").arg(extension).arg(41 + r);
            value = m_extensions[size_t(r)];
        } else if (r < kRowIntercom) {
            name = QStringLiteral("%1 %2").arg(line).arg(r - 11);
            value = m_lines[size_t(r - 12)];
        } else if (r == kRowIntercom) {
            name = CLocale::Tr(QStringLiteral("Scheda Citofonica"));
            value = m_intercom;
        } else {
            name = CLocale::Tr(QStringLiteral("Scheda Risponditore"));
            value = m_answering;
        }
        m_list->InsertItemText(r, name);
        const QStringList &choices = Choices(r);
        if (m_notKnown) {
            if (!m_readOnly)
                m_list->SetComboBox(r, 1, true, &choices, int(choices.size()), 0);
            // Set after the combo box so that the cell shows this text and not the first choice.
            // OnOK recognises an untouched row by the same text.
            m_list->SetItemText(r, 1, Loc("non noto"), controls::RGB(0, 0, 0), controls::RGB(192, 192, 192));
        } else if (m_readOnly) {
            // An index beyond the list falls back to the first text.
            const QString text = choices.value(value, choices.value(0));
            if (value != 0)
                m_list->SetItemText(r, 1, text, controls::RGB(0, 0, 0), controls::RGB(0, 255, 0));
            else
                m_list->SetItemText(r, 1, text, controls::RGB(255, 255, 255), controls::RGB(255, 0, 0));
        } else {
            m_list->SetComboBox(r, 1, true, &choices, int(choices.size()), value);
        }
        m_list->topLevelItem(r)->setTextAlignment(0, Qt::AlignCenter);
        m_list->topLevelItem(r)->setTextAlignment(1, Qt::AlignCenter);
    }
}

void CHardwareDlg::OnOK()
{
    // A read-only dialog collects nothing, so the fields stay as SetHardware left them.
    if (!m_readOnly) {
        const QString notKnown = Loc("non noto");
        for (int r = 0; r < kRows; ++r) {
            const QString text = m_list->GetComboText(r, 1);
            const QStringList &choices = Choices(r);
            if (text == notKnown)
                continue; // a row not known and not chosen keeps its mark
            if (r < 12) {
                m_extensions[size_t(r)] = text != choices.value(0) ? 1 : 0;
            } else if (r < kRowIntercom) {
                m_lines[size_t(r - 12)] = text != choices.value(0) ? 1 : 0;
            } else {
                // The index is looked up by the translated text. A text that is not in the list
                // leaves the field as it was.
                const int index = choices.indexOf(text);
                if (index >= 0)
                    (r == kRowIntercom ? m_intercom : m_answering) = quint8(index);
            }
        }
        // Tested only after all rows are collected. Returning without Dialog::OnOK keeps the
        // dialog open, and the next confirmation reads every row again.
        if (NotKnown::IsPartial(GetHardware())) {
            CEditorPage::UserMessageText(NotKnown::Refusal(theConfigModel().GetParam(125).GetDescription()),
                                         platform::MB_ICONEXCLAMATION);
            return;
        }
    }
    Dialog::OnOK();
}

bool CHardwareDlg::OnCommand(int id)
{
    if (id != IDC_HELP)
        return Dialog::OnCommand(id);
    CEditorPage::ShowHelpPage(QStringLiteral("ConfigurazioneHardwareDelCentralino.html"));
    return true;
}

} // namespace net
