// The general configuration report in its three renderings: the window's list,
// the text report written when the document is saved (against golden files),
// and the printout in its compact and detailed layouts.
//
// A changed golden file is rewritten by running with VELDMARK_UPDATE_GOLDEN=1;
// read the difference before committing it.
#include "client/views/ConfigReportRules.h"
#include "model/ModelLocale.h"
#include "platform/core/Codec.h"
#include "tests/client/views/ReportTestSupport.h"

#include <QPrinter>
#include <functional>

using namespace net;

using namespace reporttest;
using platform::fromCp1252;
using platform::toCp1252;

namespace {

QString goldenPath(const QString &name)
{
    return QStringLiteral(VELDMARK_VIEWS_GOLDEN_DIR) + '/' + name;
}

void set(int n, const char *value)
{
    theConfigModel().SetParam(n, QString::fromUtf8(value));
}

// Every value of the report away from its factory state.
void changeEverything()
{
    const char *const headers[3] = {"Ketra Impianti S.r.l.", "Via dei Telefoni 12", "42100 Reggio Emilia"};
    for (int i = 0; i < 3; ++i)
        set(118 + i, headers[i]);
    set(0, "3");
    set(1, "0522");
    set(2, "001");
    set(3, "0");
    set(5, "4");
    set(17, "9");
    set(18, "120");
    set(19, "30");
    set(20, "45");
    set(21, "1234");  // a number, not a plan reference
    set(22, "1");
    set(23, "");      // no extension to notify
    set(24, "014");
    set(25, "0999");  // a reference to no entry
    set(26, "012");
    set(27, "015");
    set(28, "016");
    set(29, "3");
    set(126, "1");
    set(52, "1");
    for (int n = 64; n <= 69; ++n)
        set(n, "1");
    set(39, "7");
    set(53, "1");
    const char *const routes[10] = {"99", "016", "017", "018", "019", "020", "021", "022", "024", "345"};
    for (int i = 0; i < 10; ++i)
        set(54 + i, routes[i]);
    set(36, "99");
    set(37, "012");
    for (int n = 40; n <= 44; ++n)
        set(n, QByteArray::number(45 - n).constData());
    for (int n = 45; n <= 51; ++n)
        set(n, "0830123014001930");
    set(38, "1");
    for (int n = 204; n <= 206; ++n)
        set(n, "1");
    set(115, "02.31");
    set(117, "1005241230");
    set(125, "1110111111111111111");
    for (int i = 0; i < 7; ++i)
        set(167 + i, QStringLiteral("Reparto %1").arg(i + 1).toUtf8().constData());
    // Features.
    set(237, "12");
    set(4, "2");
    set(6, "0521998877");
    set(123, "Centralino sede");
    set(13, "113");
    set(122, "Emergenza");
    set(14, "033"); // a plan reference: line 1's seizure code
    set(15, "3355512345");
    set(121, "Cellulare tecnico");
    set(30, "2");
    set(31, "1");
    set(34, "0");
    set(33, "08001800");
    set(32, "09001300");
    set(7, "3");
    // Classes.
    CClassiData classes = theConfigModel().GetClassi();
    for (int i = 0; i < CClassiData::kClasses; ++i) {
        classes.SetClassFlags(QStringLiteral("101010101010").mid(i % 2) + (i % 2 ? "1" : ""), i);
        classes.SetIntercomClassFlags(i % 2 ? "000111" : "111000", i);
    }
    theConfigModel().SetClassi(classes);
}

// The value column of the text report's line for a code.
QString textValueOf(const QString &text, const QString &code)
{
    for (const QString &line : text.split('\n'))
        if (line.startsWith(code.leftJustified(10) + u' '))
            return line.mid(62, 30).trimmed();
    return QStringLiteral("missing");
}

struct GoldenCase {
    const char *file;
    const char *language;
    std::function<void()> setup;
};

class ConfigReport : public ReportFixture
{
};

// The saved text report of a known configuration, byte for byte.
TEST_F(ConfigReport, TextReportMatchesItsGoldenFile)
{
    const GoldenCase cases[] = {
        {"config-factory.txt", "Italiano", [] {}},
        {"config-changed.txt", "Italiano", changeEverything},
        {"config-changed-english.txt", "Inglese", changeEverything},
    };
    for (const GoldenCase &c : cases) {
        SCOPED_TRACE(c.file);
        resetModelAndSettings();
        c.setup();
        theCfgIniFile().SetLanguage(QString::fromUtf8(c.language));
        CConfigDoc doc;
        const QByteArray text = savedText(doc);

        EXPECT_FALSE(text.contains('\r'));
        EXPECT_FALSE(text.endsWith('\n'));
        // The general section's title opens the file; the other two follow after one empty line.
        const QList<QByteArray> lines = text.split('\n');
        EXPECT_EQ(lines.first(), toCp1252(model::Translate("Configurazione generale")));
        EXPECT_TRUE(text.contains("\n\n" + toCp1252(model::Translate("Prestazioni")) + "\n\n"));
        // Title, empty line, header, empty line, 66 parameters and the 2 notices; then the features
        // (empty line, title, empty line, header, empty line, 15) and the classes (the same with 18).
        EXPECT_EQ(lines.size(), 4 + 68 + 5 + 15 + 5 + 18);

        if (qEnvironmentVariableIsSet("VELDMARK_UPDATE_GOLDEN")) {
            QFile out(goldenPath(c.file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(text);
            continue;
        }
        QFile golden(goldenPath(c.file));
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        EXPECT_EQ(QString::fromLatin1(text), QString::fromLatin1(golden.readAll()));
    }
}

// The value rules that differ between the renderings, in the text report.
TEST_F(ConfigReport, TextReportValueRules)
{
    struct Case {
        int param;
        const char *value;
        const char *written; // the value column of its line
    };
    const Case cases[] = {
        {23, "011", "41"},                           // an extension reference gives its number
        {21, "", "Nessuno"},                         // an empty extension
        {26, "012", "012"},                          // the intercom extensions are written as stored
        {54, "023", "Tutti(40)"},                    // the general call, by the plan's number
        {54, "99", "Termina conversazione(99)"},     //
        {14, "033", "81"},                           // a line reference gives the entry's number
        {14, "0", "0"},                              // "0" is no line: never plan entry 0
        {14, "", "Nessuna Linea"},                   //
        {237, "", "Vuoto"},                          //
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.param);
        resetModelAndSettings();
        set(c.param, c.value);
        CConfigDoc doc;
        const QString code = theConfigModel().GetParam(c.param).GetCode();
        EXPECT_EQ(textValueOf(fromCp1252(savedText(doc)), code), QString::fromUtf8(c.written));
    }
    // The general call's number is the numbering plan's.
    EXPECT_EQ(configreport::DestinationValuesText(),
              QStringLiteral("Tutti(%1), Termina conversazione(99), 41-52, 731-737")
                  .arg(theConfigModel().GetPncTable()[23].first));
}

// A description longer than its field pushes the rest of the line: nothing is cut.
TEST_F(ConfigReport, TextReportKeepsLongTextsWhole)
{
    CConfigDoc doc;
    const QString text = fromCp1252(savedText(doc));
    const QString description = theConfigModel().GetParam(39).GetDescription();
    ASSERT_GT(description.size(), 50);
    EXPECT_TRUE(text.contains(QStringLiteral("\n767        ") + description + QStringLiteral(" 20")));
    // A document opened for loading stays as it is.
    QBuffer in;
    in.setData("whatever");
    in.open(QIODevice::ReadOnly);
    platform::Archive loading(&in, false);
    doc.Serialize(loading);
    EXPECT_EQ(in.pos(), 0);
}

// The window's rows: counts per section and the rows the value rules shape.
TEST_F(ConfigReport, ListRows)
{
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    const QList<QStringList> rows = listRows(*view);
    EXPECT_EQ(headings(*view), QStringList({"Codice", "Descrizione", "Valori possibili", "Valore", "Password"}));
    // General 166 rows, features 37, classes 58.
    ASSERT_EQ(rows.size(), 166 + 37 + 58);
    EXPECT_EQ(rows[0], QStringList({" ", "Configurazione generale", " ", " ", " "}));
    EXPECT_EQ(rows[1], QStringList(5, " "));
    EXPECT_EQ(rows[166], QStringList({" ", "Prestazioni", " ", " ", " "}));
    EXPECT_EQ(rows[166 + 37], QStringList({" ", "Classi di abilitazione Giorno/Notte", " ", " ", " "}));
    EXPECT_EQ(rows.last(), QStringList(5, " "));

    const auto rowOf = [&](const QString &code) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows[r][0] == code)
                return r;
        return -1;
    };
    struct Case {
        const char *code;
        QStringList row;
    };
    const Case cases[] = {
        {"HEAD1", {"HEAD1", "Intestazione documenti 1", "Max. 80 caratteri", "Vuoto", "Principale"}},
        {"340", {"340", "Musica d'attesa", "Nessuna ( 0 )", "1", "Principale"}},
        {"480", {"480", "Durata tasto flash su linea urbana", "100ms ( 1 )", "1", "Principale"}},
        {"610", {"610", "Timer di parcheggio", "0 - 300 secondi", "90", "Principale"}},
        {"632", {"632", "Derivato da avvisare in caso di:", "41-52", "41", "Principale"}},
        {"630", {"630", "Posto operatore", "41-52, 731-737", "Nessuno", "Principale"}},
        {"682", {"682", "Derivato citofono PE 2", "41-52", "Nessuno", "Principale"}},
        {"7662", {"7662", "Linea 2: Abilita risponditore", "Disabilita ( 0 )", "0", "Principale"}},
        {"7743", {"7743", "Selezione dall'esterno (3)", "Tutti(40), Termina conversazione(99), 41-52, 731-737",
                  "43", "Principale"}},
        {"7762", {"7762", "Messaggio: Attesa giorno/aperto", "1 - 5", "2", "Principale"}},
        {"7773", {"7773", "Mercoledì (3):Fasce orarie giorno/aperto", "hhmmhhmm", "0800123014301800", "Principale"}},
        {"910", {"910", "Versione firmware", "xx.yy", "Non disponibile", "Nessuna password"}},
        {"HW", {"HW", "Configurazione Hardware del Centralino", "", "0000000000000000000", "Principale"}},
        {"GRP003", {"GRP003", "Nome gruppo 2", "Max. 20 caratteri", "Vuoto", "Principale"}},
        {"570", {"570", "Avviso presenza messaggi in segreteria", "Attiva su Linea: 1 - 3", "Nessuna Linea",
                 "Secondaria"}},
        {"760", {"760", "Modalità di Attivazione G/N", "Interruttore ( 0 )", "1", "Principale"}},
        {"4013", {"4013", "Classe Abilitazione Telefonica 3", "Disabilita ( 0 )", "", "Principale"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const int r = rowOf(QString::fromUtf8(c.code));
        ASSERT_GE(r, 0);
        QStringList expected = c.row;
        if (expected[0] == QStringLiteral("4013"))
            expected[3] = theConfigModel().GetClassi().GetClassFlags(3).GetValueText();
        EXPECT_EQ(rows[r], expected);
    }
    // The rows below a parameter: its sub-rows and further choices, then one blank row.
    const int notify = rowOf("632");
    EXPECT_EQ(rows[notify + 1], QStringList({" ", "Buffer log telefonate pieno (80%)", " ", " ", " "}));
    EXPECT_EQ(rows[notify + 2], QStringList({" ", "Centralino spento da più di due giorni", " ", " ", " "}));
    EXPECT_EQ(rows[notify + 3], QStringList(5, " "));
    const int printing = rowOf("700");
    EXPECT_EQ(rows[printing][2], QStringLiteral("Stampa continua / Avviso"));
    EXPECT_EQ(rows[printing + 2][2], QStringLiteral("(1)      No                 Si"));
    EXPECT_EQ(rows[printing + 5], QStringList(5, " "));
    // The intercom extensions follow each other; one blank row after the group.
    EXPECT_EQ(rows[rowOf("681") + 1][0], QStringLiteral("682"));
    EXPECT_EQ(rows[rowOf("683") + 1], QStringList(5, " "));
    // The two night-service times share the blank row after the second.
    EXPECT_EQ(rows[rowOf("7620") + 1][0], QStringLiteral("7621"));
}

// Rows and text follow the model's values at the moment they are made.
TEST_F(ConfigReport, ListShowsTheModelWhenFilled)
{
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    set(21, "013");
    const auto valueOf = [&](const char *code) {
        for (const QStringList &row : listRows(*view))
            if (row[0] == QString::fromUtf8(code))
                return row[3];
        return QStringLiteral("missing");
    };
    EXPECT_EQ(valueOf("630"), QStringLiteral("Nessuno")); // not refilled by itself
    EXPECT_EQ(textValueOf(fromCp1252(savedText(*view->GetDocument())), "630"), QStringLiteral("43"));
    view->RetranslateView();
    EXPECT_EQ(valueOf("630"), QStringLiteral("43"));
}

// After the language changes the window has its title, headings and rows in the new one, once.
TEST_F(ConfigReport, RetranslateRebuildsTitleColumnsAndRows)
{
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    const int rows = view->topLevelItemCount();
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("Configurazione generale"));
    theCfgIniFile().SetLanguage(QStringLiteral("Inglese"));
    view->RetranslateView();
    EXPECT_EQ(view->GetDocument()->GetTitle(), QStringLiteral("General configuration"));
    EXPECT_EQ(view->GetParentFrame()->windowTitle(), QStringLiteral("General configuration"));
    EXPECT_EQ(headings(*view), QStringList({"Code", "Description", "Possible values", "Value", "Password"}));
    EXPECT_EQ(view->topLevelItemCount(), rows);
    EXPECT_EQ(view->topLevelItem(0)->text(1), QStringLiteral("General configuration"));
    EXPECT_EQ(view->topLevelItem(2)->text(4), QStringLiteral("Main"));
    snapshot(*view->GetParentFrame(), "config-report-english");
}

// ---------------------------------------------------------------- printout

// What a laid-out section holds: its title and tables, in spool order.
struct PrintedTable {
    QStringList header;
    QList<QStringList> rows;
};
struct PrintedSection {
    QString title;
    QList<PrintedTable> tables;
    int blankLines = 0;
};

// Reads the sections back from the records: a dark boxed title starts a section,
// bold boxed cells a table header, other boxed cells rows, unboxed blanks are blank lines.
QList<PrintedSection> sectionsOf(const std::vector<PrintSpoolRecord> &records)
{
    QList<PrintedSection> sections;
    for (const PrintSpoolRecord &r : records) {
        if (r.kind != 0)
            continue;
        if (r.format == 0x91 && r.shading == 4) {
            sections.append({r.text, {}, 0});
            continue;
        }
        if (sections.isEmpty())
            continue;
        PrintedSection &s = sections.last();
        if (!(r.format & 0x10)) {
            if (r.text == QStringLiteral(" "))
                ++s.blankLines;
            continue;
        }
        if (r.format == 0x11) { // a header cell: the first of three starts a table
            if (s.tables.isEmpty() || s.tables.last().header.size() == 3)
                s.tables.append(PrintedTable{});
            s.tables.last().header << r.text;
            continue;
        }
        if (s.tables.isEmpty())
            continue;
        PrintedTable &t = s.tables.last();
        if (t.rows.isEmpty() || t.rows.last().size() == 3)
            t.rows.append(QStringList{});
        t.rows.last() << r.text;
    }
    return sections;
}

const QSize kTallPage(2000, 400000); // no page breaks: every table is whole

TEST_F(ConfigReport, CompactLayoutIsOneTablePerSection)
{
    theCfgIniFile().compactPrint = 1;
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    const QList<PrintedSection> sections = sectionsOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, QStringLiteral("Configurazione generale"));
    EXPECT_EQ(sections[1].title, QStringLiteral("Prestazioni"));
    EXPECT_EQ(sections[2].title, QStringLiteral("Classi di abilitazione Giorno/Notte"));
    const int rowCounts[3] = {69, 15, 18};
    for (int s = 0; s < 3; ++s) {
        ASSERT_EQ(sections[s].tables.size(), 1);
        EXPECT_EQ(sections[s].tables[0].header, QStringList({"Codice", "Valore", "Password"}));
        EXPECT_EQ(sections[s].tables[0].rows.size(), rowCounts[s]);
        EXPECT_EQ(sections[s].blankLines, s < 2 ? 1 : 0); // the one that opens the next section
    }
    const QList<QStringList> &general = sections[0].tables[0].rows;
    const auto rowOf = [&](const QString &start) {
        for (const QStringList &r : general)
            if (r[0].startsWith(start))
                return r;
        return QStringList();
    };
    EXPECT_EQ(rowOf("[ 630 ]"), QStringList({"[ 630 ] Posto operatore", "Vuoto", "Principale"}));
    EXPECT_EQ(rowOf("[ 681 ]"), QStringList({"[ 681 ] Derivato citofono PE 1", "Nessuno", "Principale"}));
    EXPECT_EQ(rowOf("[ 910 ]")[1], QStringLiteral("Non disponibile"));
    EXPECT_EQ(rowOf("[ GRP001 ]")[0], QStringLiteral("[ GRP001 ] Nome gruppo 1"));
    EXPECT_EQ(rowOf("[7771]")[0], QStringLiteral("[7771] Lunedì (1):Fasce orarie giorno/aperto"));
    EXPECT_EQ(rowOf("[ 7781 ]")[0], QStringLiteral("[ 7781 ] Abilitazione riconoscimento FAX su risponditore \n Linea 1"));
    EXPECT_EQ(rowOf("[ 7661 ]")[0], QStringLiteral("[ 7661 ] Abilita risponditore"));
    EXPECT_EQ(rowOf("[ 632 ]")[0], QStringLiteral("[ 632 ] Derivato da avvisare in caso di: \n Buffer log telefonate "
                                                  "pieno (80%) \n Centralino spento da più di due giorni"));
    // Features: the empty values of 540, 7620 and 7621 print empty (framed blank) cells.
    const QList<QStringList> &features = sections[1].tables[0].rows;
    EXPECT_EQ(features[0], QStringList({"[ 663 ] Timer durata chiamate tra linee esterne", "4", "Principale"}));
    EXPECT_EQ(features[1][1], QStringLiteral(" "));
    EXPECT_EQ(sections[2].tables[0].rows[9][0],
              QStringLiteral("[ 4020 ] Classe Abilitazione Colleg. Citofonico 0"));
}

TEST_F(ConfigReport, DetailedLayoutIsOneTablePerSettingEachFollowedByABlankLine)
{
    CConfigView *view = openConfig();
    ASSERT_NE(view, nullptr);
    const QList<PrintedSection> sections = sectionsOf(layOut(*view, kTallPage, 300));
    ASSERT_EQ(sections.size(), 3);
    ASSERT_EQ(sections[0].tables.size(), 46);
    EXPECT_EQ(sections[0].blankLines, 46 + 1); // and the one that opens the features
    EXPECT_EQ(sections[1].tables.size(), 15);
    ASSERT_EQ(sections[2].tables.size(), 2);
    EXPECT_EQ(sections[2].tables[1].header[0], QStringLiteral("Classe Abilitazione Colleg. Citofonico"));
    EXPECT_EQ(sections[2].tables[0].rows[4][0], QStringLiteral("4014 [ Classe 4 ]"));

    const auto tableOf = [&](const PrintedSection &s, const QString &firstCode) {
        for (const PrintedTable &t : s.tables)
            if (!t.rows.isEmpty() && t.rows[0][0] == firstCode)
                return t;
        return PrintedTable{};
    };
    const PrintedTable heads = tableOf(sections[0], "HEAD1");
    EXPECT_EQ(heads.header, QStringList({"Intestazione documenti", "Max. 80 caratteri", "Password"}));
    EXPECT_EQ(heads.rows.size(), 3);
    EXPECT_EQ(tableOf(sections[0], "630").rows[0][1], QStringLiteral("Nessuno"));
    EXPECT_EQ(tableOf(sections[0], "910").rows[0][1], QStringLiteral("xxxx"));
    EXPECT_EQ(tableOf(sections[0], "681 (PE1)").rows.size(), 3);
    const PrintedTable groups = tableOf(sections[0], "GRP001 (Gruppo 0)");
    ASSERT_EQ(groups.rows.size(), 7);
    EXPECT_EQ(groups.rows[6][0], QStringLiteral("GRP007 (Gruppo 6)"));
    EXPECT_EQ(tableOf(sections[0], "340").header[1],
              QStringLiteral("( 0 )Nessuna\n( 1 )Di fabbrica\n( 2 )Ricevuta da PC\n( 3 )Esterna\n( 4 )Registrata da "
                             "telefono"));
    EXPECT_EQ(tableOf(sections[0], "HW").header[1].count('\n'), 6);
    EXPECT_EQ(tableOf(sections[0], "7740").rows.size(), 10);
    EXPECT_EQ(tableOf(sections[1], "780").header[1], QStringLiteral("Valore: 0 - 9"));
    EXPECT_EQ(tableOf(sections[1], "760").header[1],
              QStringLiteral("( 0 ) Interruttore\n( 1 ) Manuale\n( 2 ) Automatico"));
    EXPECT_EQ(tableOf(sections[1], "540").rows[0][1], QStringLiteral("Nessuna Linea"));
}

// Both layouts printed to PDF and turned into PNG pages, with the header picture,
// the header lines and the page numbers of the print settings.
TEST_F(ConfigReport, PrintedToPdfAndPngs)
{
    changeEverything();
    QImage logo(800, 160, QImage::Format_RGB32);
    logo.fill(QColor(30, 80, 160));
    const QString logoPath = testsupport::tempRoot() + "/logo.png";
    ASSERT_TRUE(logo.save(logoPath));
    CCfgIniFile &cfg = theCfgIniFile();
    cfg.SetHeaderImagePath(logoPath);
    cfg.headerImageAlignment = 2; // centred
    cfg.imageFirstPageOnly = 1;
    cfg.headerPages = 2;
    cfg.showPageNumber = 1;

    for (int compact = 0; compact <= 1; ++compact) {
        SCOPED_TRACE(compact);
        cfg.compactPrint = compact;
        CConfigView *view = openConfig();
        ASSERT_NE(view, nullptr);
        const int printed = printToPngs(*view, compact ? "config-compact" : "config-detailed");
        EXPECT_GT(printed, compact ? 1 : 4);

        const std::vector<PrintSpoolRecord> records = printtest::readSpool(view->GetSpoolPath());
        for (int page = 1; page <= printed; ++page) {
            SCOPED_TRACE(page);
            const auto onPage = printtest::onPage(records, page);
            EXPECT_EQ(printtest::withText(onPage, QStringLiteral("Pagina %1").arg(page)).size(), 1u);
            const auto headerLines = std::count_if(onPage.begin(), onPage.end(), [](auto &r) {
                return r.kind == 0 && r.format == 0x01 && r.text == QStringLiteral("Ketra Impianti S.r.l.");
            });
            EXPECT_EQ(headerLines, 1);
            const auto pictures = std::count_if(onPage.begin(), onPage.end(), [](auto &r) { return r.kind == 1; });
            EXPECT_EQ(pictures, page == 1 ? 1 : 0);
        }
        view->GetParentFrame()->close();
    }
}

} // namespace
