// Veldmark2Net's questions whose first answer drops or deletes work, each answered by
// Enter on its real box: nothing is deleted, nothing is dropped. (The tariff page's
// deletions are asked the same way: tests/client/tariffs.)
#include "PageFixture.h"

#include "client/calllog/StampaContinua.h"
#include "client/editors/SysRubDlg.h"
#include "client/shell/ResetDlg.h"
#include "model/ConfigModel.h"
#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"
#include "tests/client/editors/PhoneBookInput.h"
#include "tests/common/EnterOnBox.h"
#include "tests/common/RoundTrip.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <cerrno>
#include <functional>

namespace {

using Page = CPageGestioneTrafficoTelefonico;

// A disk without room: every write of the log fails.
ssize_t noRoom(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

class EnterKeeps : public CallLogPageTest
{
protected:
    // What reached the exchange's side since the first from records: a round trip first,
    // so that nothing is still on its way.
    QList<QByteArray> sentSince(qsizetype from)
    {
        EXPECT_TRUE(testsupport::roundTrip(theServerLink()));
        QList<QByteArray> out;
        for (qsizetype i = from; i < stub.sent.size(); ++i)
            if (stub.sent[i].type != MSG_UNROUTED)
                out << stub.sent[i].Text();
        return out;
    }
};

} // namespace

TEST_F(EnterKeeps, EveryQuestionThatDropsOrDeletesKeepsTheWorkOnEnter)
{
    const QDate day(2012, 6, 7);
    const QString daily = CStampaContinuaPage::DailyLogPath(day);
    QFile::remove(daily);
    CStampaContinuaPage continuous;
    CRubricaData book(CConfigModel::kPhoneBookEntries, 0);
    RubricaEntry rossi;
    rossi.number.SetString(QStringLiteral("12A3"));
    rossi.note.SetString(QStringLiteral("Rossi"));
    book.SetEntryByCode(QStringLiteral("005"), rossi);
    book.showAllNumbers = 0; // its box, clicked, lists them all
    CSysRubDlg phoneBook;
    phoneBook.SetRubrica(&book);
    CResetDlg reset;
    qsizetype sentBefore = 0;

    const struct {
        const char *name;
        std::function<void()> before; // the work, and what is on screen
        std::function<void()> ask;
        QString asked;
        std::function<void()> kept;
    } cases[] = {
        {"the call log's delete",
         [&] {
             ASSERT_NO_FATAL_FAILURE(open());
             check(Page::IDC_DEL_IN, true);
             sentBefore = stub.sent.size();
         },
         [&] { click(Page::IDC_DELETE); },
         "Le chiamate cancellate non potranno più essere recuperate.\nConfermi la cancellazione?",
         [&] {
             EXPECT_EQ(page->GetState(), Page::Idle);
             EXPECT_EQ(sentSince(sentBefore), QList<QByteArray>()) << "no login, no delete went to the exchange";
         }},
        {"the close with calls the continuous log could not write",
         [&] {
             platform::SetAppendWriteCall(noRoom);
             continuous.LogCall(QStringLiteral("prima"), day);
             QCoreApplication::sendPostedEvents();
             ASSERT_EQ(continuous.UnwrittenCalls(), 1);
         },
         [&] { EXPECT_FALSE(continuous.QueryCloseWithUnwritten()) << "the program stays"; },
         QStringLiteral("1 chiamata non è stata scritta nel file di log %1: %2. Se il programma si chiude ora, è "
                        "persa. Chiudere comunque?")
             .arg(QDir::toNativeSeparators(daily), platform::SystemReason(ENOSPC)),
         [&] {
             EXPECT_EQ(continuous.UnwrittenCalls(), 1);
             platform::SetAppendWriteCall(nullptr);
         }},
        {"the phone book left after Aggiorna",
         [&] {
             phoneBook.Create();
             phoneBook.Item<QCheckBox>(CSysRubDlg::IDC_SHOW_ALL)->click();
             const QList<QTreeWidgetItem *> rows = phoneBook.List()->findItems("005", Qt::MatchExactly, 0);
             ASSERT_EQ(rows.size(), 1);
             ASSERT_NO_FATAL_FAILURE(phonebookinput::clickLine(phoneBook, rows[0]));
             phoneBook.Item<QLineEdit>(CSysRubDlg::IDC_NOTE)->setText(QStringLiteral("Verdi"));
             phoneBook.SendCommand(CSysRubDlg::IDC_UPDATE);
             ASSERT_TRUE(phoneBook.IsModified());
         },
         [&] { phoneBook.SendCommand(platform::IDCANCEL); }, "Sei sicuro di volere uscire senza salvare?",
         [&] {
             EXPECT_TRUE(phoneBook.isVisible()) << "the book stays open with the edit";
             EXPECT_TRUE(phoneBook.IsModified());
         }},
        {"the exchange's reset",
         [&] {
             reset.EnsureInitialized();
             reset.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(true);
             sentBefore = stub.sent.size();
         },
         [&] { reset.SendCommand(CResetDlg::IDC_RESET_PABX); },
         "Le programmazioni selezionate del PABX verranno cancellate. Continuare?",
         [&] {
             EXPECT_FALSE(reset.IsRunning());
             EXPECT_EQ(sentSince(sentBefore), QList<QByteArray>()) << "no reset went to the exchange";
         }},
        {"the application's reset of the phone book",
         [&] {
             // Entry 005 confirmed, neither sent nor saved.
             CConfigModel &model = theConfigModel();
             CRubricaData book = model.GetRubrica();
             RubricaEntry entry;
             book.GetEntry(5, entry);
             entry.number.UpdateString(QStringLiteral("0612345678"));
             entry.note.UpdateString(QStringLiteral("Dottore"));
             book.SetEntryByCode(entry.number.GetCode(), entry);
             model.SetRubrica(book);
             model.NotePhoneBookEdited();
             ASSERT_TRUE(model.HasUnkeptPhoneBookEdits());
             reset.Item<QCheckBox>(CResetDlg::IDC_SISTEMA)->setChecked(false);
             reset.Item<QCheckBox>(CResetDlg::IDC_RUBRICA)->setChecked(true);
         },
         [&] { reset.SendCommand(CResetDlg::IDC_RESET_APPLICATION); },
         "\"Reset Applicativo\" riporta subito ai valori di fabbrica, solo in questo programma, queste parti della "
         "configurazione:\n- Reset Rubrica di Sistema\n\nLa rubrica di sistema viene svuotata, e con essa le sue "
         "modifiche non ancora inviate al centralino né salvate (voci: 1). Il centralino non cambia: quanto riportato "
         "ai valori di fabbrica gli va solo con un invio di \"Invia anche i parametri non modificati\". \"Annulla\" "
         "non annulla il reset.\n\nContinuare?",
         [&] {
             RubricaEntry entry;
             theConfigModel().GetRubrica().GetEntry(5, entry);
             EXPECT_EQ(entry.note.GetValueText(), "Dottore") << "the book is as it was";
             EXPECT_TRUE(theConfigModel().HasUnkeptPhoneBookEdits());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.before());
        testsupport::clearMessageBoxes();
        {
            const testsupport::AnswerWithEnter enter;
            c.ask();
        }
        EXPECT_EQ(testsupport::messageBoxTexts(), QStringList{c.asked});
        c.kept();
    }
    QFile::remove(daily);
}
