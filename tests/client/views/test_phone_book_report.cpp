// The system phone book report in its three renderings: every entry with its
// short-dial code, golden text reports, and the printout that leaves out empty
// entries in the compact mode.
#include "client/views/SysRubView.h"
#include "tests/client/views/SectionReportsSupport.h"

using namespace net;

using namespace sectiontest;
using platform::fromCp1252;

namespace {

void setEntry(int i, const char *number, const char *note)
{
    CRubricaData book = theConfigModel().GetRubrica();
    RubricaEntry e;
    ASSERT_TRUE(book.GetEntry(i, e));
    e.number.SetString(QString::fromUtf8(number));
    e.note.SetString(QString::fromUtf8(note));
    ASSERT_TRUE(book.SetEntryByCode(e.number.GetCode(), e));
    theConfigModel().SetRubrica(book);
}

void fillSomeEntries()
{
    ASSERT_NO_FATAL_FAILURE(setEntry(0, "0522998877", "Ufficio tecnico"));
    ASSERT_NO_FATAL_FAILURE(setEntry(5, "A3355512345C", "Reperibile"));
    ASSERT_NO_FATAL_FAILURE(setEntry(42, "", "Solo una nota"));
    ASSERT_NO_FATAL_FAILURE(setEntry(99, "0039066789", ""));
}

class PhoneBookReport : public SectionReports
{
protected:
    void SetUp() override
    {
        SectionReports::SetUp();
        clearBook();
    }
    void TearDown() override
    {
        SectionReports::TearDown();
        clearBook();
    }
    static void clearBook()
    {
        CRubricaData book = theConfigModel().GetRubrica();
        book.Clear();
        theConfigModel().SetRubrica(book);
    }
    CSysRubView *openView() { return open<CSysRubDoc, CSysRubView>(); }
};

TEST_F(PhoneBookReport, TextReportMatchesItsGoldenFile)
{
    expectGoldenCases<CSysRubDoc>(
        {
            {"phonebook-empty.txt", "Italiano", clearBook},
            {"phonebook-filled.txt", "Italiano",
             [] {
                 clearBook();
                 fillSomeEntries();
             }},
            {"phonebook-filled-french.txt", "Francese",
             [] {
                 clearBook();
                 fillSomeEntries();
             }},
        },
        [](const QByteArray &text) { EXPECT_EQ(text.count('\n'), 101); });
}

TEST_F(PhoneBookReport, ShortDialCodesInEveryRendering)
{
    ASSERT_NO_FATAL_FAILURE(fillSomeEntries());
    CSysRubDoc doc;
    const QString text = fromCp1252(savedText(doc));
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Codice     Numero                         Note\n[ 000 ]    0522998877")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n[ 005 ]    *3355512345#                   Reperibile\n")));

    CSysRubView *view = openView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Rubrica di sistema"));
    EXPECT_EQ(view->GetViewKind(), CFatherClassView::KindSysRub);
    EXPECT_EQ(headings(*view), QStringList({"Codice", "Numero", "Note"}));
    const QList<QStringList> rows = listRows(*view);
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows[5], QStringList({"005", "*3355512345#", "Reperibile"}));
    EXPECT_EQ(rows[6], QStringList({"006", "", ""}));
    EXPECT_EQ(rows[99], QStringList({"099", "0039066789", ""}));
    snapshotWindow(*view, "CSysRubView");

    const QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_EQ(blocks[0].tables.size(), 1);
    EXPECT_EQ(blocks[0].tables[0].header, QStringList({"Codice", "Numero", "Note"}));
    ASSERT_EQ(blocks[0].tables[0].rows.size(), 100);
    EXPECT_EQ(blocks[0].tables[0].rows[5], QStringList({" 005", "*3355512345#", "Reperibile"}));
}

TEST_F(PhoneBookReport, CompactPrintoutLeavesEmptyEntriesOut)
{
    theCfgIniFile().compactPrint = 1;
    CSysRubView *view = openView();
    ASSERT_NE(view, nullptr);
    QList<Block> blocks = blocksOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(blocks[0].tables.size(), 1);
    EXPECT_EQ(blocks[0].tables[0].header, QStringList({"Codice", "Numero", "Note"}));
    EXPECT_TRUE(blocks[0].tables[0].rows.isEmpty());
    EXPECT_EQ(blocks[0].notices, QStringList({"Nessun numero in rubrica"}));
    EXPECT_EQ(printToPngs(*view, "phonebook-empty-compact"), 1);

    ASSERT_NO_FATAL_FAILURE(fillSomeEntries());
    blocks = blocksOf(layOut(*view, kTallPage, 300));
    QStringList codes;
    for (const QStringList &row : blocks[0].tables[0].rows)
        codes << row[0];
    EXPECT_EQ(codes, QStringList({" 000", " 005", " 042", " 099"})); // a note alone is printed
    EXPECT_TRUE(blocks[0].notices.isEmpty());
    EXPECT_EQ(printToPngs(*view, "phonebook-compact"), 1);
    theCfgIniFile().compactPrint = 0;
    EXPECT_GE(printToPngs(*view, "phonebook-detailed"), 2);
}

} // namespace
