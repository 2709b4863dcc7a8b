// Veldmark2Net's rows of the table over every sheet and dialog whose fields hold the
// user's work: each window opened by the main window's command over the real model,
// every road of the driver run over it.
#include "client/editors/BlackList.h"
#include "client/editors/CitofonoDlg.h"
#include "client/editors/HardwareDlg.h"
#include "client/editors/PageChiamataSequenziale.h"
#include "client/editors/PageDataOra.h"
#include "client/editors/RispAbilitazioniDlg.h"
#include "client/editors/PageNumTelegestione.h"
#include "client/editors/SysRubDlg.h"
#include "client/editors/TimeSlotStrip.h"
#include "client/shell/MainMenu.h"
#include "client/shell/PageCfgApp.h"
#include "client/shell/SendCommandDlg.h"
#include "client/tariffs/PageFasceProvider.h"
#include "client/tariffs/TariffData.h"
#include "platform/ui/PropertySheet.h"
#include "platform/widgets/XListCtrl.h"
#include "tests/client/editors/MainFrameFixture.h"
#include "tests/common/DialogWork.h"
#include "tests/common/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <algorithm>

using dialogwork::Road;
using dialogwork::Row;

namespace {

platform::PropertyPage &activePage(QWidget &window)
{
    return *dynamic_cast<platform::PropertySheet &>(window).GetActivePage();
}

// The first control of its kind the user can work in.
template <class T>
QWidget *first(QWidget &page)
{
    for (QWidget *w : platform::OwnWidgets(&page))
        if (auto *control = qobject_cast<T *>(w); control && control->isEnabled() && control->isVisible())
            return control;
    return nullptr;
}

// The sheet's tab, clicked.
std::function<void(QWidget &)> tab(int index)
{
    return [index](QWidget &window) {
        QTabBar *tabs = dynamic_cast<platform::PropertySheet &>(window).TabBar();
        ASSERT_GT(tabs->count(), index);
        // Wide enough for every tab, as the user widens it.
        window.resize(std::max(window.width(), tabs->sizeHint().width() + 40), window.height());
        QCoreApplication::processEvents();
        testsupport::clickThroughWindow(tabs, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), index) << "the click shows the tab";
    };
}

} // namespace

class DialogWorkTable : public MainFrameFixture, public ::testing::WithParamInterface<dialogwork::Case>
{
protected:
    Row row(const std::string &name)
    {
        return dialogwork::Pick(
            {
                {"NumeriTelefonici", [this] { return numbers(); }},
                {"NumeriTelefoniciBlackList", [this] { return blackList(); }},
                {"CitofonoNumero",
                 [this] { return plain("Citofono, Numero", 1008, CCitofonoDlg::IDC_NUMBER, "0612"); }},
                {"CitofonoNote", [this] { return plain("Citofono, Note", 1008, CCitofonoDlg::IDC_NOTE, "Portone"); }},
                {"Generali", [this] { return sheet("Programmazioni generali", 1001, 3, first<QLineEdit>, "45"); }},
                {"GeneraliDataOra", [this] { return sheet("Data e Ora", 1001, 2, first<QTimeEdit>, "1234"); }},
                {"Prestazioni", [this] { return sheet("Prestazioni", 1002, 2, first<QLineEdit>, "15"); }},
                {"Classi", [this] { return sheet("Classi di abilitazione", 1003, 0, first<QCheckBox>); }},
                {"Linea", [this] { return sheet("Linea 1", 1025, 4, first<QLineEdit>, "5"); }},
                {"LineaDopoUnoStep", [this] { return sequentialAfterAStep(); }},
                {"Interno", [this] { return sheet("Interno 41", 1028, 2, first<QLineEdit>, "0612345678"); }},
                {"Gestori", [this] { return sheet("Gestori e prefissi", 1011, 0, first<QLineEdit>, "1055"); }},
                {"PrefissiAbilitati",
                 [this] { return sheet("Prefissi abilitati", 1012, 0, first<QLineEdit>, "0522"); }},
                {"Hardware", [this] { return hardware(); }},
                {"RispAbilitazioniDopoUnaLinea", [this] { return answeringAfterALine(); }},
                {"RispAbilitazioni",
                 [this] { return answering("Risponditore, abilitazioni", 1021, first<QLineEdit>, "3"); }},
                {"RispFasce", [this] { return answering("Risponditore, fasce", 1022, first<CTimeSlotStrip>, "0830"); }},
                {"RispMessaggi", [this] { return answering("Risponditore, messaggi", 1023, first<QComboBox>); }},
                {"RispSelezione", [this] { return answering("Risponditore, selezione", 1024, first<QComboBox>); }},
                {"Rubrica", [this] { return phoneBook(); }},
                {"Tariffe", [this] { return tariffs(false); }},
                {"TariffeDopoUnaScelta", [this] { return tariffs(true); }},
                {"Applicativo",
                 [this] {
                     return plain("Configurazione applicativo", ID_APP_SETTINGS, CPageCfgApp::IDC_PATH, "/usr/bin/x");
                 }},
                {"Console", [this] { return console(); }},
            },
            name);
    }

    // A window of the main window's command.
    std::function<void(const std::function<void(QWidget &)> &)> command(int id)
    {
        return [this, id](const std::function<void(QWidget &)> &body) {
            dialogwork::RunModal(body, [&] { EXPECT_TRUE(frame->RouteCommand(id)); });
        };
    }
    // A window of the command, one of its fields (on its first page for a sheet) typed.
    Row plain(const char *name, int id, int field, const char *typed)
    {
        Row r;
        r.name = name;
        r.run = command(id);
        r.field = [field](QWidget &w) {
            auto *sheet = dynamic_cast<platform::PropertySheet *>(&w);
            return (sheet ? sheet->GetActivePage() : &dynamic_cast<platform::Dialog &>(w))->GetDlgItem(field);
        };
        r.typed = QString::fromUtf8(typed);
        return r;
    }

    // A sheet opened by its command, its tab clicked, the field found on that page.
    Row sheet(const char *name, int id, int tabIndex, QWidget *(*field)(QWidget &), const char *typed = "")
    {
        Row r;
        r.name = name;
        r.prepare = [] { theConfigModel().SetAccessLevel(2); };
        r.run = command(id);
        if (tabIndex > 0)
            r.ready = tab(tabIndex);
        r.field = [field](QWidget &w) { return field(activePage(w)); };
        r.typed = QString::fromUtf8(typed);
        return r;
    }

    // "Numeri telefonici": a number of its first tab, "Telegestione".
    Row numbers()
    {
        Row r = sheet("Numeri telefonici", 1013, 0, first<QLineEdit>);
        r.field = [](QWidget &w) { return activePage(w).GetDlgItem(CPageNumTelegestione::SlotId(3)); };
        r.typed = QStringLiteral("0612345678");
        return r;
    }

    // Its "Black list" tab: an extension of the first number moved to the other list, as
    // ">>" or "<<" does; then the second number's shown.
    Row blackList()
    {
        Row r = sheet("Numeri telefonici, Black list", 1013, 4, first<QLineEdit>);
        r.field = {};
        const auto list = [](QWidget &w, int id) { return activePage(w).Item<QListWidget>(id); };
        r.input = [list](QWidget &w) {
            // The first extension of whichever list holds some, moved to the other.
            const bool bar = list(w, CBlackList::IDC_ALLOWED)->count() > 0;
            QListWidget *from = list(w, bar ? CBlackList::IDC_ALLOWED : CBlackList::IDC_BARRED);
            ASSERT_GT(from->count(), 0);
            testsupport::clickThroughWindow(from->viewport(), from->visualItemRect(from->item(0)).center());
            testsupport::clickThroughWindow(
                activePage(w).GetDlgItem(bar ? CBlackList::IDC_BAR : CBlackList::IDC_UNBAR));
            QCoreApplication::processEvents();
        };
        r.value = [list](QWidget &w) { return list(w, CBlackList::IDC_BARRED)->count(); };
        // Another number's extensions shown: the move is still work.
        r.away = [](QWidget &w) {
            testsupport::clickThroughWindow(activePage(w).GetDlgItem(CBlackList::SlotId(1)));
            QCoreApplication::processEvents();
            ASSERT_EQ(dynamic_cast<CBlackList &>(activePage(w)).ShownSlot(), 1);
        };
        return r;
    }

    // A line's "Chiamata Sequenziale" after "next step", which shows the step's rings (3
    // there, 1 in the first step): a step shown is no work; rings typed there are, also
    // once the first step is shown again.
    Row sequentialAfterAStep()
    {
        Row r = sheet("Linea 1, Chiamata Sequenziale, step 2", 1025, 4, first<QLineEdit>, "2");
        r.prepare = [] {
            theConfigModel().SetAccessLevel(2);
            theConfigModel().SetParam(97, QStringLiteral("1"));
            theConfigModel().SetParam(98, QStringLiteral("3"));
        };
        r.ready = [ready = tab(4)](QWidget &w) {
            ready(w);
            testsupport::clickThroughWindow(activePage(w).GetDlgItem(CPageChiamataSequenziale::IDC_DAY_NEXT));
            QCoreApplication::processEvents();
            ASSERT_EQ(activePage(w).GetDlgItemText(CPageChiamataSequenziale::IDC_DAY_RINGS), "3");
        };
        r.field = [](QWidget &w) { return activePage(w).GetDlgItem(CPageChiamataSequenziale::IDC_DAY_RINGS); };
        r.away = [](QWidget &w) {
            testsupport::clickThroughWindow(activePage(w).GetDlgItem(CPageChiamataSequenziale::IDC_DAY_PREV));
            QCoreApplication::processEvents();
            ASSERT_EQ(activePage(w).GetDlgItemText(CPageChiamataSequenziale::IDC_DAY_RINGS), "1");
        };
        return r;
    }

    // The answering machine's "Abilitazioni" with line 2's tab clicked, whose switches
    // differ from line 1's: a line shown is no work; its switch clicked is, also once
    // line 1 is shown again.
    Row answeringAfterALine()
    {
        Row r = answering("Risponditore, abilitazioni, linea 2", 1021, first<QLineEdit>);
        r.prepare = [] {
            CConfigModel &model = theConfigModel();
            model.SetParam(52, QStringLiteral("1"));
            model.SetParam(64, QStringLiteral("1"));
            model.SetParam(65, QStringLiteral("0"));
            model.SetLinePresent(0, true);
            model.SetLinePresent(1, true);
        };
        const auto line = [](int index) {
            return [index](QWidget &w) {
                auto *tabs = dynamic_cast<platform::Dialog &>(w).Item<QTabBar>(CRispAbilitazioniDlg::IDC_TABS);
                ASSERT_GT(tabs->count(), 1);
                testsupport::clickThroughWindow(tabs, tabs->tabRect(index).center());
                QCoreApplication::processEvents();
                ASSERT_EQ(tabs->currentIndex(), index);
            };
        };
        r.ready = line(1);
        r.away = line(0);
        r.field = [](QWidget &w) {
            return dynamic_cast<platform::Dialog &>(w).GetDlgItem(CRispAbilitazioniDlg::IDC_ANSWER);
        };
        return r;
    }

    // "Configurazione Hardware", offline with the main password: the intercom board
    // chosen in its row's drop-down list, as the user does (press, Down, Enter).
    Row hardware()
    {
        Row r;
        r.name = "Configurazione Hardware";
        r.prepare = [] { theConfigModel().SetAccessLevel(2); };
        r.run = command(1006);
        const auto list = [](QWidget &w) { return dynamic_cast<CHardwareDlg &>(w).List(); };
        r.input = [list](QWidget &w) {
            CXListCtrl *boards = list(w);
            const QRect cell = boards->CellRect(CHardwareDlg::kRowIntercom, 1);
            testsupport::clickThroughWindow(boards->viewport(), QPoint(cell.right() - 2, cell.center().y()));
            QCoreApplication::processEvents();
            ASSERT_NE(boards->DropDown(), nullptr) << "the row's list opens";
            QTest::keyClick(w.windowHandle(), Qt::Key_Down);
            QTest::keyClick(w.windowHandle(), Qt::Key_Return);
            QCoreApplication::processEvents();
        };
        r.value = [list](QWidget &w) { return list(w)->GetComboText(CHardwareDlg::kRowIntercom, 1); };
        return r;
    }

    // The answering machine's dialogs, in answering-machine mode.
    Row answering(const char *name, int id, QWidget *(*field)(QWidget &), const char *typed = "")
    {
        Row r;
        r.name = name;
        r.prepare = [] { theConfigModel().SetParam(52, QStringLiteral("1")); };
        r.run = command(id);
        r.field = field;
        r.typed = QString::fromUtf8(typed);
        return r;
    }

    // "Rubrica di sistema": its own question.
    Row phoneBook()
    {
        Row r = plain("Rubrica di sistema", 1010, CSysRubDlg::IDC_NOTE, "Rossi");
        // An entry highlighted, which the fields then edit.
        r.ready = [](QWidget &w) {
            QTreeWidget *list = dynamic_cast<CSysRubDlg &>(w).List();
            ASSERT_GT(list->topLevelItemCount(), 0);
            testsupport::clickThroughWindow(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
            QCoreApplication::processEvents();
        };
        r.question = QStringLiteral("Sei sicuro di volere uscire senza salvare?");
        return r;
    }

    // "Gestione Log e Calcolo Tariffe": a provider's name typed on the tariff page;
    // there, or after a click on another provider first: the fields then show it, and
    // that alone is no work.
    Row tariffs(bool chosen)
    {
        Row r;
        r.name = chosen ? "Calcolo Tariffe, after a choice" : "Gestione Log e Calcolo Tariffe";
        // Alfa and Beta; the page asks for the district's prefix first.
        r.prepare = [] {
            CConfigModel &model = theConfigModel();
            model.ClearProviders();
            model.SetParam(1, QStringLiteral("0522"));
            model.GetProviders().append(
                tariffs::NewProvider(1, QStringLiteral("Alfa"), QStringLiteral("1055"), QStringLiteral("0522")));
            model.GetProviders().append(
                tariffs::NewProvider(2, QStringLiteral("Beta"), QStringLiteral("1066"), QStringLiteral("0522")));
        };
        r.run = command(ID_NAV_LOG_TARIFF);
        // The tariff page's tab, the last; then the second provider clicked.
        r.ready = [chosen](QWidget &w) {
            const int last = dynamic_cast<platform::PropertySheet &>(w).GetPageCount() - 1;
            if (last > 0)
                tab(last)(w);
            if (!chosen)
                return;
            auto *providers = activePage(w).Item<QAbstractItemView>(CPageFasceProvider::IDC_PROVIDERS);
            const QModelIndex beta = providers->model()->index(1, 0);
            testsupport::clickThroughWindow(providers->viewport(), providers->visualRect(beta).center());
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            ASSERT_EQ(activePage(w).GetDlgItemText(CPageFasceProvider::IDC_PROVIDER_NAME), "Beta");
        };
        r.field = [](QWidget &w) { return activePage(w).GetDlgItem(CPageFasceProvider::IDC_PROVIDER_NAME); };
        r.typed = QStringLiteral("Alfa");
        return r;
    }

    // "Invia comando": a command typed and not sent.
    Row console()
    {
        Row r = plain("Invia comando", 0, CSendCommandDlg::IDC_COMMAND, "*123#");
        r.run = [this](const std::function<void(QWidget &)> &body) {
            dialogwork::RunModal(body, [this] { CSendCommandDlg(frame).DoModal(); });
        };
        return r;
    }
};

TEST_P(DialogWorkTable, AsksBeforeDroppingTypedWork)
{
    dialogwork::Drive(row(std::get<0>(GetParam())), std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Veldmark2Net, DialogWorkTable,
                         ::testing::ValuesIn(dialogwork::Cases(
                             {"NumeriTelefonici", "CitofonoNumero", "CitofonoNote", "Generali", "Prestazioni", "Linea",
                              "Interno", "Gestori", "PrefissiAbilitati", "RispAbilitazioni", "Rubrica", "Tariffe",
                              "TariffeDopoUnaScelta", "Applicativo", "Console"},
                             {"NumeriTelefoniciBlackList", "GeneraliDataOra", "LineaDopoUnoStep",
                              "RispAbilitazioniDopoUnaLinea", "Classi", "Hardware", "RispFasce", "RispMessaggi",
                              "RispSelezione"})),
                         dialogwork::CaseName);
