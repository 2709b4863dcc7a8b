// Names and notes travel as the value of a command "*code*value#": in every editor
// that holds one, a pasted or typed '*', '#', control character or character the
// wire's Windows-1252 cannot carry never enters, and the field's length limit holds.
// Driven as a user does: a click on the field through the dialog's window, then
// Ctrl+A, Ctrl+V, the context menu and keys.
#include "platform/core/ProcessWide.h"
#include "EditorsFixture.h"
#include "PhoneBookInput.h"
#include "client/editors/CitofonoDlg.h"
#include "client/editors/PageAltre.h"
#include "client/editors/PageImpostazioniDerivato.h"
#include "client/editors/PageLineaPrivata.h"
#include "client/editors/PageNumeriGruppi.h"
#include "client/editors/PagePrestazioniDerivato.h"
#include "client/editors/PageRoutingAutomatico.h"
#include "client/editors/SysRubDlg.h"
#include "tests/common/UserInput.h"

#include <QTreeWidget>

using namespace net;

using userinput::clickInWindow;
using userinput::paste;

TEST_F(EditorsWithFiles, NamesAndNotesNeverTakeCharactersThatEndACommand)
{
    CConfigModel &model = theConfigModel();
    const struct Field {
        const char *what;
        std::function<int()> launch;
        int page; // -1: a dialog, not a sheet
        int id;
        int limit;
        std::function<QString()> stored;
        std::function<void(platform::Dialog &)> prepare = {}; // before the field is reached
        int keep = 0;                                         // the command that takes the field first
    } fields[] = {
        {"extension name", [&] { return editors->OnExtensionSheet(2); }, 0, CPageImpostazioniDerivato::IDC_NAME, 16,
         [&] { return model.GetInterno(2).GetName().GetValueText(); }},
        {"diversion note", [&] { return editors->OnExtensionSheet(2); }, 2, CPagePrestazioniDerivato::IDC_EXTERNAL_NOTE,
         30, [&] { return model.GetInterno(2).GetExternalDivertNote().GetValueText(); }},
        {"call transfer note", [&] { return editors->OnFeaturesSheet(); }, 1, CPageLineaPrivata::IDC_TRANSFER_NOTE, 30,
         [&] { return model.GetParam(123).GetValue(); }},
        {"message notice note", [&] { return editors->OnFeaturesSheet(); }, 1, CPageLineaPrivata::IDC_NOTICE_NOTE, 30,
         [&] { return model.GetParam(121).GetValue(); }},
        {"hot line note", [&] { return editors->OnFeaturesSheet(); }, 2, CPageAltre::IDC_NOTE, 30,
         [&] { return model.GetParam(122).GetValue(); }},
        {"group name", [&] { return editors->OnGeneralSheet(); }, 4, CPageNumeriGruppi::kNameIds[0], 20,
         [&] { return model.GetParam(167).GetValue(); }},
        {"routing prefix", [&] { return editors->OnLineSheet(0); }, 3, CPageRoutingAutomatico::IDC_PREFIX2, 4,
         [&] { return model.GetParam(74).GetValue(); }},
        {"group 7 name", [&] { return editors->OnGeneralSheet(); }, 4, CPageNumeriGruppi::kNameIds[6], 20,
         [&] { return model.GetParam(173).GetValue(); }},
        {"routing prefix 1", [&] { return editors->OnLineSheet(1); }, 3, CPageRoutingAutomatico::IDC_PREFIX1, 4,
         [&] { return model.GetParam(75).GetValue(); }},
        {"intercom note", [&] { return editors->OnCitofonoDialog(); }, -1, CCitofonoDlg::IDC_NOTE, 30,
         [&] { return model.GetCitofono().GetFollowMeNote().GetValueText(); }},
        {"phone book note", [&] { return editors->OnSysRubDialog(); }, -1, CSysRubDlg::IDC_NOTE, 50,
         [&] {
             RubricaEntry e;
             model.GetRubrica().GetEntry(10, e);
             return e.note.GetValueText();
         },
         [](platform::Dialog &d) {
             auto &book = dynamic_cast<CSysRubDlg &>(d);
             book.SendCommand(CSysRubDlg::IDC_FIND);
             QTreeWidget *list = book.List();
             ASSERT_GT(list->topLevelItemCount(), 10);
             ASSERT_NO_FATAL_FAILURE(phonebookinput::clickLine(book, list->topLevelItem(10)));
         },
         CSysRubDlg::IDC_UPDATE},
    };
    // Accented letters and the euro sign are Windows-1252's own and travel.
    const QString longText = QStringLiteral("Città è già più, piano 2 - int. 3/B € e oltre"); // 46 characters
    for (const Field &f : fields) {
        SCOPED_TRACE(f.what);
        platform::ScopedHook<&platform::Dialog::SetModalResponder> answer([&](platform::Dialog &d) {
            platform::Dialog *page = &d;
            if (auto *sheet = dynamic_cast<CCustomPropertysheet *>(&d)) {
                ASSERT_TRUE(sheet->SetActivePage(f.page));
                page = dynamic_cast<platform::Dialog *>(sheet->GetPage(f.page));
                ASSERT_NE(page, nullptr);
            }
            if (f.prepare) {
                ASSERT_NO_FATAL_FAILURE(f.prepare(d));
            }
            auto *edit = page->Item<QLineEdit>(f.id);
            ASSERT_NE(edit, nullptr);
            ASSERT_TRUE(edit->isEnabled());
            ASSERT_NO_FATAL_FAILURE(clickInWindow(edit));
            ASSERT_TRUE(edit->hasFocus());
            // Short texts: the routing prefix holds four characters.
            paste(edit, QStringLiteral("Ro"));
            EXPECT_EQ(edit->text(), "Ro");
            for (const QString &refused :
                 {QStringLiteral("x#"), QStringLiteral("*Z1"), QStringLiteral("a\tb"), QStringLiteral("\r\n"),
                  QStringLiteral("Łódź Ωmega €"), QStringLiteral("G\u0090X"), QStringLiteral("a\u0081b"),
                  QStringLiteral("n\u0085"), QStringLiteral("\u00A0\u009D")}) {
                paste(edit, refused);
                ASSERT_NO_FATAL_FAILURE(userinput::contextPaste(edit, refused));
                EXPECT_EQ(edit->text(), "Ro") << refused.toStdString();
            }
            userinput::key(edit, Qt::Key_End);
            for (Qt::Key key : {Qt::Key_Asterisk, Qt::Key_NumberSign, Qt::Key_Space, Qt::Key_B})
                userinput::key(edit, key);
            EXPECT_EQ(edit->text(), "Ro b");
            // Typed, the characters beyond Windows-1252 and the C1 controls are dropped one by one.
            userinput::key(edit, Qt::Key_A, Qt::ControlModifier);
            userinput::type(edit, QStringLiteral("Łó\u0090€Ω"));
            EXPECT_EQ(edit->text(), QStringLiteral("ó€"));
            paste(edit, longText);
            EXPECT_EQ(edit->text(), longText.left(f.limit));
            if (f.keep)
                d.SendCommand(f.keep);
            d.SendCommand(platform::IDOK);
        });
        EXPECT_EQ(f.launch(), platform::IDOK);
        EXPECT_EQ(f.stored(), longText.left(f.limit));
    }
}
