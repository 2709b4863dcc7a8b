// Values the session does not hold (a loaded file that held none of them, a receive cut
// short) on every editor over the real model: no control shows a factory value as if it
// were the exchange's, a sheet confirmed untouched stores nothing, and a value of
// several fields the user set only in part is refused on "Conferma" and never stored.
#include "EditorsFixture.h"
#include "client/editors/BlackList.h"
#include "client/editors/CitofonoDlg.h"
#include "client/editors/HardwareDlg.h"
#include "client/editors/PageAccessoLinea.h"
#include "client/editors/PageChiamataSequenziale.h"
#include "client/editors/PageClassiDerivato.h"
#include "client/editors/PageClassiGenerali.h"
#include "client/editors/PageDISA.h"
#include "client/editors/PageGruppiDerivato.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "client/editors/PageRoutingAutomatico.h"
#include "client/editors/RispAbilitazioniDlg.h"
#include "client/editors/RispFasceDlg.h"
#include "client/editors/RispMessaggiDlg.h"
#include "client/editors/RispSelezioneDlg.h"
#include "client/editors/TimeSlotStrip.h"
#include "tests/common/UserInput.h"
#include "platform/ui/Controls.h"
#include "tests/common/WindowInput.h"

#include <QListWidget>
#include <QTimeEdit>

using namespace net;
using platform::IDOK;

namespace {

// What each visible control of a window shows as a value, "id=value", for the
// controls that show one: an edit with text, a box in either of its two states, a list
// with a choice, a time that may be edited, a digit strip with digits; "non noto" is
// none.
QStringList shownValues(const platform::Dialog &window, const QString &prefix = {})
{
    QStringList out;
    for (QWidget *w : window.findChildren<QWidget *>()) {
        const int id = platform::ControlId(w);
        if (id <= 0 || id == IDOK || id == platform::IDCANCEL || !w->isVisibleTo(&window))
            continue;
        QString value;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && !qobject_cast<QComboBox *>(w->parent()))
            value = edit->text();
        else if (auto *box = qobject_cast<QCheckBox *>(w))
            value = box->checkState() == Qt::PartiallyChecked ? QString() : box->isChecked() ? "1" : "0";
        else if (auto *list = qobject_cast<QComboBox *>(w))
            value = list->currentIndex() < 0 ? QString() : list->currentText();
        else if (auto *time = qobject_cast<QTimeEdit *>(w))
            value = time->isEnabled() ? time->time().toString("HH:mm") : QString();
        else if (auto *strip = qobject_cast<CTimeSlotStrip *>(w))
            value = strip->GetText().remove(u'?');
        if (!value.isEmpty() && value != u"non noto")
            out << QStringLiteral("%1%2=%3").arg(prefix).arg(id).arg(value);
    }
    out.sort();
    return out;
}

// General parameter n with a value the session holds.
void settle(int n, const char *value)
{
    CConfigModel &model = theConfigModel();
    model.SetParam(n, QString::fromLatin1(value));
    for (const CProgParam *item : model.GetParamVector())
        if (item->Code() == model.GetParam(n).GetCode() && item->Index() == model.GetParam(n).GetIndex())
            model.NoteSettled(item);
    model.SetAllModified(false);
    g_configModified = 0;
}

// The items marked modified, by code and index.
QStringList modifiedItems()
{
    QStringList out;
    for (const CProgParam *item : theConfigModel().GetParamVector())
        if (item->IsModified())
            out << item->Code() + u'/' + item->Index();
    return out;
}

} // namespace

// Every item not known but the answering machine's mode (its dialogs are read-only
// without it) and the boards (they decide which devices the lists offer).
class NotKnownValues : public EditorsWithFiles
{
protected:
    void SetUp() override
    {
        EditorsWithFiles::SetUp();
        CConfigModel &model = theConfigModel();
        model.SetParam(52, "1");
        model.SetAllModified(false);
        const QString kept[] = {model.GetParam(52).GetCode(), model.GetParam(125).GetCode()};
        for (const CProgParam *item : model.GetParamVector())
            if (!(item->Index().isEmpty() && (item->Code() == kept[0] || item->Code() == kept[1])))
                model.NoteNotKnown(item);
        ASSERT_TRUE(model.IsValueUnknown(model.GetParam(0).GetCode(), {}));
        g_configModified = 0;
    }

    // The launcher's sheet: every page visited, what its controls show, "Conferma".
    QStringList confirmSheet(const std::function<int()> &launch, int *result = nullptr)
    {
        QStringList shown;
        const int r = run<CCustomPropertysheet>(launch, [&](CCustomPropertysheet &sheet) {
            for (int i = 0; i < sheet.GetPageCount(); ++i) {
                EXPECT_TRUE(sheet.SetActivePage(i));
                shown << shownValues(*sheet.GetPage(i), QStringLiteral("%1:").arg(i));
            }
            confirm(sheet);
        });
        if (result)
            *result = r;
        return shown;
    }
    // A plain dialog: what its controls show, "Conferma".
    QStringList confirmDialog(const std::function<int()> &launch, int *result = nullptr)
    {
        QStringList shown;
        const int r = run<platform::Dialog>(launch, [&](platform::Dialog &dialog) {
            shown = shownValues(dialog);
            dialog.SendCommand(IDOK);
        });
        if (result)
            *result = r;
        return shown;
    }
};

// Each sheet and dialog shows no value of an item the session does not hold; confirmed
// untouched, it stores nothing.
TEST_F(NotKnownValues, NoEditorShowsAFactoryValueAsRealAndUntouchedNoneStoresOne)
{
    const struct {
        const char *name;
        std::function<int(CConfigEditors &)> open;
        bool sheet;
        QStringList shown; // controls that show something that is not such an item
    } rows[] = {
        // The DISA mode is held (set up above); the clock page's time is the one to send.
        {"general",
         [](CConfigEditors &e) { return e.OnGeneralSheet(); },
         true,
         {"0:1694=Risponditore", "2:1128=00:00"}},
        // The mode held, manual: neither day nor night ticked (the state shows as neither),
        // no times to edit.
        {"features",
         [](CConfigEditors &e) {
             settle(30, "1");
             return e.OnFeaturesSheet();
         },
         true,
         {"0:1143=0", "0:1144=0", "0:1497=Manuale"}},
        {"line", [](CConfigEditors &e) { return e.OnLineSheet(0); }, true, {}},
        {"extension", [](CConfigEditors &e) { return e.OnExtensionSheet(3); }, true, {}},
        {"classes", [](CConfigEditors &e) { return e.OnClassesSheet(); }, true, {}},
        {"providers", [](CConfigEditors &e) { return e.OnGestoriSheet(); }, true, {}},
        {"prefixes", [](CConfigEditors &e) { return e.OnPrefissiAbilitatiSheet(); }, true, {}},
        {"numbers", [](CConfigEditors &e) { return e.OnNumeriTelefoniciSheet(); }, true, {}},
        {"intercom", [](CConfigEditors &e) { return e.OnCitofonoDialog(); }, false, {}},
        {"answering", [](CConfigEditors &e) { return e.OnRispAbilitazioni(); }, false, {}},
        {"bands", [](CConfigEditors &e) { return e.OnRispFasce(); }, false, {}},
        {"messages", [](CConfigEditors &e) { return e.OnRispMessaggi(); }, false, {}},
        {"targets", [](CConfigEditors &e) { return e.OnRispSelezione(); }, false, {}},
    };
    for (const auto &row : rows) {
        const auto launch = [&] { return row.open(*editors); };
        int result = 0;
        const QStringList shown = row.sheet ? confirmSheet(launch, &result) : confirmDialog(launch, &result);
        EXPECT_EQ(shown, row.shown) << row.name;
        EXPECT_EQ(result, IDOK) << row.name << ": " << testsupport::messageBoxTexts().join('\n').toStdString();
        EXPECT_EQ(modifiedItems(), QStringList()) << row.name;
        EXPECT_EQ(g_configModified, 0) << row.name;
    }
}

namespace {

// A user's click on a box (on its mark), through its window.
void tick(platform::Dialog &page, int id)
{
    QWidget *box = page.GetDlgItem(id);
    ASSERT_NE(box, nullptr) << id;
    testsupport::clickThroughWindow(box, QPoint(8, box->height() / 2));
}

// The first choice of a list without one: Down on the keyboard.
void pickFirst(platform::Dialog &page, int id)
{
    auto *list = page.Item<QComboBox>(id);
    ASSERT_NE(list, nullptr) << id;
    ASSERT_EQ(list->currentIndex(), -1) << id;
    list->setFocus();
    userinput::key(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 0) << id;
}

// The first item of a list said to be not known, selected by a click, moved by a button.
void moveFirstNotKnown(platform::Dialog &page, int listId, int buttonId)
{
    auto *list = page.Item<QListWidget>(listId);
    ASSERT_NE(list, nullptr) << listId;
    ASSERT_GT(list->count(), 0);
    QListWidgetItem *item = list->item(0);
    EXPECT_TRUE(item->text().endsWith(" (non noto)")) << item->text().toStdString();
    testsupport::clickThroughWindow(list->viewport(), list->visualItemRect(item).center());
    tick(page, buttonId);
}

} // namespace

// A value of several fields not held, set by the user in one field only: "Conferma"
// refuses it naming the value, the sheet stays open with it, and nothing is stored,
// so no factory value of its other fields goes to the exchange.
TEST_F(NotKnownValues, AValueOfSeveralFieldsSetInPartIsRefusedAndNeverStored)
{
    CConfigModel &model = theConfigModel();
    const CInternoData e = model.GetInterno(3);
    using C = CPageClassiDerivato;
    using D = CPageDISA;
    using S = CPageChiamataSequenziale;
    const struct {
        const char *name;
        std::function<int(CConfigEditors &)> open;
        int tab;
        std::function<void(platform::Dialog &)> setOneField;
        QString what; // the value's description
    } rows[] = {
        {"class", [](CConfigEditors &x) { return x.OnExtensionSheet(3); }, 1,
         [](platform::Dialog &p) { pickFirst(p, C::IDC_TEL_DAY); }, e.GetClass().GetDescription()},
        {"outgoing lines", [](CConfigEditors &x) { return x.OnExtensionSheet(3); }, 1,
         [](platform::Dialog &p) { tick(p, C::IDC_OUT_FIRST); }, e.GetOutgoingLines().GetDescription()},
        {"do not disturb", [](CConfigEditors &x) { return x.OnExtensionSheet(3); }, 2,
         [](platform::Dialog &p) { tick(p, CPagePrestazioniDerivato::kDndIds[0]); },
         e.GetDndSetting().GetDescription()},
        {"groups", [](CConfigEditors &x) { return x.OnExtensionSheet(3); }, 3,
         [](platform::Dialog &p) {
             tick(p, CPAgeGruppiDerivato::IDC_GROUP_FIRST);
             // "All" stays not known while the other groups are.
             EXPECT_EQ(p.Item<QCheckBox>(CPAgeGruppiDerivato::IDC_ALL)->checkState(), Qt::PartiallyChecked);
         },
         e.GetGroups().GetDescription()},
        {"line parameters", [](CConfigEditors &x) { return x.OnLineSheet(0); }, 0,
         [](platform::Dialog &p) { pickFirst(p, CPageAccessoLinea::IDC_DISA_DAY); },
         model.GetParam(238).GetDescription()},
        {"DISA messages", [](CConfigEditors &x) { return x.OnLineSheet(0); }, 1,
         [](platform::Dialog &p) { pickFirst(p, D::IDC_DAY1); }, model.GetParam(271).GetDescription()},
        {"routing", [](CConfigEditors &x) { return x.OnLineSheet(0); }, 3,
         [](platform::Dialog &p) { tick(p, CPageRoutingAutomatico::IDC_ACTIVE); }, model.GetParam(70).GetDescription()},
        {"sequential call", [](CConfigEditors &x) { return x.OnLineSheet(0); }, 4,
         [](platform::Dialog &p) { moveFirstNotKnown(p, S::IDC_DAY_OUT, S::IDC_DAY_ADD); },
         model.GetParam(79).GetDescription()},
        {"class of service", [](CConfigEditors &x) { return x.OnClassesSheet(); }, 0,
         [](platform::Dialog &p) { tick(p, CPageClassiGenerali::IDC_TELEPHONE_FIRST); },
         theConfigModel().GetClassi().GetClassFlags(0).GetDescription()},
        {"black list", [](CConfigEditors &x) { return x.OnNumeriTelefoniciSheet(); }, 4,
         [](platform::Dialog &p) { moveFirstNotKnown(p, CBlackList::IDC_ALLOWED, CBlackList::IDC_BAR); },
         model.GetParam(157).GetDescription()},
    };
    for (const auto &row : rows) {
        testsupport::clearMessageBoxes();
        bool stayed = false;
        const int result = run<CCustomPropertysheet>([&] { return row.open(*editors); },
                                                     [&](CCustomPropertysheet &sheet) {
                                                         ASSERT_TRUE(sheet.SetActivePage(row.tab)) << row.name;
                                                         row.setOneField(*sheet.GetPage(row.tab));
                                                         confirm(sheet);
                                                         stayed = sheet.Result() == 0;
                                                         cancel(sheet);
                                                     });
        EXPECT_TRUE(stayed) << row.name;
        EXPECT_EQ(result, platform::IDCANCEL) << row.name;
        // "Annulla" then asks before dropping what was set.
        EXPECT_EQ(testsupport::messageBoxTexts(),
                  QStringList({NotKnown::Refusal(row.what), platform::Dialog::TypedWorkQuestion()}))
            << row.name;
        EXPECT_EQ(modifiedItems(), QStringList()) << row.name;
    }
}

// Set whole, such a value is the user's: stored and marked to be sent, and no other
// value of the sheet with it.
TEST_F(NotKnownValues, AValueOfSeveralFieldsSetWholeIsStored)
{
    const int result = run<CCustomPropertysheet>(
        [&] { return editors->OnExtensionSheet(3); },
        [&](CCustomPropertysheet &sheet) {
            ASSERT_TRUE(sheet.SetActivePage(3));
            platform::Dialog &page = *sheet.GetPage(3);
            EXPECT_EQ(page.Item<QCheckBox>(CPAgeGruppiDerivato::IDC_ALL)->checkState(), Qt::PartiallyChecked);
            tick(page, CPAgeGruppiDerivato::IDC_ALL);             // every group
            tick(page, CPAgeGruppiDerivato::IDC_GROUP_FIRST + 6); // but the last
            EXPECT_EQ(page.Item<QCheckBox>(CPAgeGruppiDerivato::IDC_ALL)->checkState(), Qt::Unchecked);
            ASSERT_TRUE(sheet.SetActivePage(1));
            platform::Dialog &classes = *sheet.GetPage(1);
            for (int l = 0; l < 3; ++l)
                tick(classes, CPageClassiDerivato::IDC_IN_FIRST + l);
            tick(classes, CPageClassiDerivato::IDC_IN_FIRST + 1); // and off again
            confirm(sheet);
        });
    EXPECT_EQ(result, IDOK) << testsupport::messageBoxTexts().join('\n').toStdString();
    CInternoData e = theConfigModel().GetInterno(3);
    EXPECT_EQ(e.GetGroups().GetValueText(), "1111110");
    EXPECT_EQ(e.GetIncomingLines().GetValueText(), "101");
    const QString index = e.GetGroups().GetIndex();
    EXPECT_EQ(modifiedItems(), QStringList({"420/" + index, "690/" + index}));
}

// The answering machine's bands of a day not known show marks; digits typed into one
// field push them out, and the day then waits for its other fields (marked missing,
// "Conferma" off): it is never stored in part.
TEST_F(NotKnownValues, ADayOfBandsNotKnownWaitsForItsOtherFields)
{
    const int result = run<CRispFasceDlg>([&] { return editors->OnRispFasce(); },
                                          [&](CRispFasceDlg &dlg) {
                                              for (int f = 0; f < 8; ++f)
                                                  EXPECT_EQ(dlg.Strip(0, f)->GetText(), "??") << f;
                                              EXPECT_TRUE(dlg.GetDlgItem(IDOK)->isEnabled());
                                              CTimeSlotStrip *first = dlg.Strip(0, 0);
                                              testsupport::clickThroughWindow(first, first->CellRect(0).center());
                                              userinput::type(first, "08");
                                              QCoreApplication::processEvents(); // the strip's notice
                                              EXPECT_EQ(first->GetText(), "08");
                                              EXPECT_FALSE(first->HasMissingMark());
                                              for (int f = 1; f < 8; ++f)
                                                  EXPECT_TRUE(dlg.Strip(0, f)->HasMissingMark()) << f;
                                              EXPECT_FALSE(dlg.GetDlgItem(IDOK)->isEnabled());
                                              dlg.SendCommand(IDOK);
                                              EXPECT_EQ(dlg.Result(), 0);
                                              dlg.SendCommand(platform::IDCANCEL);
                                          });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(modifiedItems(), QStringList());
}
