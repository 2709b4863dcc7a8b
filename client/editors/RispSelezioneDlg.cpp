/*
 * Fills twelve lists with the same targets, shows in each the target its parameter holds, and
 * turns the selection back into a parameter value on confirmation. The parameters hold
 * numbering-plan entries while the lists show numbers, so bindList translates through the model:
 * entry to number when showing, number to entry when storing. The two fixed targets must stay at
 * items 0 and 1, since bindList and its getter know them by position.
 */
#include "client/editors/RispSelezioneDlg.h"

#include "client/editors/DialogSupport.h"
#include "client/editors/NotKnown.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CRispSelezioneDlg.h"

#include <QComboBox>

namespace net {

namespace {
// The general call's numbering-plan entry: "Tutti".
const QString kAll = QStringLiteral("0%1").arg(23);
const QString kEndCall = QStringLiteral("99");
} // namespace

CRispSelezioneDlg::CRispSelezioneDlg(QWidget *parent)
    : CRispDlg(IDC_WARNING, QStringLiteral("SelezioneInterni.html"), parent),
      m_ui(std::make_unique<Ui::CRispSelezioneDlg>())
{
    m_ui->setupUi(this);
}

CRispSelezioneDlg::~CRispSelezioneDlg() = default;

bool CRispSelezioneDlg::OnInitDialog()
{
    CRispDlg::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->digitIcon->setPixmap(DialogSupport::Picture(521));
    m_ui->targetIcon->setPixmap(DialogSupport::Picture(478));

    CConfigModel &model = theConfigModel();
    QStringList targets = {CLocale::Tr(QStringLiteral("Tutti")), CLocale::Tr(QStringLiteral("Termina conversazione"))};
    targets << *model.GetExtensionNumberList();
    for (const QString &group : *model.GetGroupNumberList(1))
        if (group != u"40")
            targets << group;

    QList<int> inputs;
    for (int id = IDC_DIGIT0; id < IDC_DIGIT0 + 10; ++id)
        inputs << id;
    inputs << IDC_NO_SELECTION << IDC_NIGHT;
    for (int id : inputs) {
        auto *list = Item<QComboBox>(id);
        list->clear();
        list->addItems(targets);
    }
    // The lists must be filled before this, as bindList searches their items. Digit d is parameter
    // 54 + d, so 54 to 63; an empty value shows "Tutti" here, while for parameters 36 and 37 it is
    // looked up as entry 0.
    for (int digit = 0; digit < 10; ++digit)
        bindList(IDC_DIGIT0 + digit, 54 + digit, false);
    bindList(IDC_NO_SELECTION, 36, true);
    bindList(IDC_NIGHT, 37, true);
    ApplyEditRight(inputs);
    return true;
}

// Shows the list's parameter and binds it: "Tutti" stands for the general call,
// "Termina conversazione" for "99", any other item for the numbering-plan entry of
// its number. A value no item shows, or one not known, selects nothing and is kept.
void CRispSelezioneDlg::bindList(int id, int n, bool emptyIsEntryZero)
{
    CConfigModel &model = theConfigModel();
    auto *list = Item<QComboBox>(id);
    const QString value = Shown(n);
    int index = -1;
    if (NotKnown::IsMasked(value)) {
        index = -1;
    } else if ((value.isEmpty() && !emptyIsEntryZero) || value == kAll) {
        index = 0;
    } else if (value == kEndCall) {
        index = 1;
    } else {
        // The exact number, searched after the first item and round to it.
        const QString number = CConfigModel::DecodeDialString(model.GetPncNumberText(CProgParam::LeadingInt(value)));
        // With 12 items the order is 1, 2 and so on to 11, then 0, so the first item is tried
        // last. An empty number skips the search and leaves -1.
        for (int k = 1; k <= list->count() && !number.isEmpty(); ++k)
            if (list->itemText(k % list->count()) == number) {
                index = k % list->count();
                break;
            }
    }
    list->setCurrentIndex(index);
    BindParam(n, [list, value] {
        const int selected = list->currentIndex();
        if (selected == 0)
            return kAll;
        if (selected == 1)
            return kEndCall;
        // Without a selection, or when the chosen number has no entry, the value captured at the
        // start goes back unchanged. Entry 7 is written "07", entry 15 "015".
        const int entry = selected < 0 ? -1
                                       : theConfigModel().FindPncIndex(CConfigModel::EncodeDialString(list->currentText()));
        return entry < 0 ? value : QStringLiteral("0%1").arg(entry);
    });
}

void CRispSelezioneDlg::OnOK()
{
    if (!IsEditable() || !StoreChanged())
        return;
    EndDialog(platform::IDOK);
}

} // namespace net
