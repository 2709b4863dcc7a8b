// The two print pages of the application settings, driven by control id inside a
// tree sheet as the settings open them: what they show, what they refuse, what
// they hand back.
#include "client/views/PrintElements.h"
#include "platform/core/ProcessWide.h"
#include "client/views/PrintSetupPages.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/TreePropertySheet.h"
#include "tests/client/views/ReportTestSupport.h"
#include "tests/common/FifoWatch.h"
#include "tests/common/UnreadableFile.h"
#include "tests/common/FileDialogProbe.h"
#include "tests/common/WindowInput.h"

#include <QCheckBox>
#include <cerrno>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QImageReader>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace net;

using platform::TreePropertySheet;

namespace {

// Returns the entries in index order, so a comparison with an expected list also catches a wrong
// order, a duplicate or an extra entry. An empty combo gives an empty list.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The pages are members declared before the sheet, so they are destroyed after it and the sheet
// does not outlive a page it was given. Cases write a page's public fields before show() and read
// them back after OK or UpdateData(true).
class PrintSetupPages : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::SetFileDialogHandler> keepFileDialogs;

protected:
    void SetUp() override
    {
        testsupport::clearMessageBoxes();
        // Set here for every case because TranslatedPages switches the language. The expected
        // captions below are Italian text, so a language left over from elsewhere would break
        // them.
        CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QStringLiteral("LocaleCfg.loc"));
        general.SetTitle(QStringLiteral("Stampe::Generale"));
        program.SetTitle(QStringLiteral("Stampe::Dati di programmazione"));
        sheet.AddPage(&general);
        sheet.AddPage(&program);
        general.m_linesPerPage = 40; // as the settings give it: 0 could not be left
        sheet.SetEmptyPageText(QStringLiteral("Selezionare la voce desiderata di %s"));
        sheet.resize(640, 560);
    }
    // Goes back to Italian with an empty file name, so the language and file chosen by a case do
    // not carry over into the tests that run next.
    void TearDown() override { CLocale::SetProgramDefaults(QStringLiteral("Italiano"), QString()); }
    // Creates the sheet and brings the page to the front. The cases that preset fields do so
    // before this call, since the controls are then expected to show those values.
    void show(platform::PropertyPage &page)
    {
        sheet.Create();
        sheet.SetActivePage(&page);
    }

    CPrintSetupGeneralPage general;
    CPrintSetupProgramPage program;
    TreePropertySheet sheet{QStringLiteral("Configurazione applicativo")};
};

TEST_F(PrintSetupPages, GeneralPageShowsAndTakesBackItsValues)
{
    // A freshly built page is looked at here, because SetUp has already put 40 into the fixture's
    // own one.
    EXPECT_EQ(CPrintSetupGeneralPage().m_linesPerPage, 0);
    EXPECT_EQ(general.m_pictureAlignment, 0);
    EXPECT_EQ(general.GetHeaderLine(0), QString());
    CGeneralParam line;
    line.SetValue(QStringLiteral("Ketra Impianti"));
    general.SetHeaderLine(1, line);
    general.SetHeaderLine(3, line); // no fourth line
    EXPECT_EQ(general.GetHeaderLine(1), QStringLiteral("Ketra Impianti"));
    EXPECT_EQ(general.GetHeaderLine(3), QString());
    // This path is merely displayed. It is replaced by a real picture before OK, where the field's
    // path is checked.
    general.m_picturePath = QStringLiteral("/home/tecnico/logo.png");
    general.m_pictureAlignment = 2;
    general.m_headerPages = 1;
    general.m_keepPictureProportions = 1;
    general.m_compactMode = 1;
    show(general);

    EXPECT_EQ(general.Item<QLineEdit>(1393)->text(), QStringLiteral("/home/tecnico/logo.png"));
    // The position in the list is the stored value: an alignment of 2 selects "Centrato", and
    // choosing index 1 below comes back as 1. Reordering the entries would change the meaning of
    // saved settings. The page choice in 1403 works the same way.
    EXPECT_EQ(items(general.Item<QComboBox>(1398)), QStringList({"Destra", "Sinistra", "Centrato"}));
    EXPECT_EQ(general.Item<QComboBox>(1398)->currentIndex(), 2);
    EXPECT_EQ(items(general.Item<QComboBox>(1403)),
              QStringList({"Nessuna pagina", "Prima pagina", "Tutte le pagine"}));
    EXPECT_EQ(general.Item<QComboBox>(1403)->currentIndex(), 1);
    EXPECT_EQ(general.Item<QLineEdit>(1491)->text(), QStringLiteral("Ketra Impianti"));
    EXPECT_TRUE(general.Item<QCheckBox>(1400)->isChecked());
    EXPECT_TRUE(general.Item<QCheckBox>(1406)->isChecked());
    EXPECT_FALSE(general.Item<QCheckBox>(1402)->isChecked());
    EXPECT_EQ(general.Item<QLineEdit>(1544)->text(), QStringLiteral("40"));
    reporttest::snapshot(sheet, "print-setup-general");

    // The picture comes from the file dialog; the rest is typed and chosen.
    QTemporaryDir dir;
    const QString picture = dir.filePath("intestazione.jpg");
    QImage(4, 2, QImage::Format_RGB32).save(picture);
    // The hook lasts until the end of the case and answers with a path held by reference, so the
    // path has to be declared before it. The click below returns with the answer already in the
    // field.
    platform::ScopedHook<&platform::SetFileDialogHandler> fileDialogs([&](const platform::FileDialogRequest &r) {
        EXPECT_FALSE(r.save);
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("File immagine (*.bmp;*.jpg;*.gif;*.png;*.tif)|")));
        return QStringList{picture};
    });
    general.Item<QPushButton>(1181)->click();
    EXPECT_EQ(general.Item<QLineEdit>(1393)->text(), picture);
    general.Item<QComboBox>(1398)->setCurrentIndex(1);
    general.Item<QComboBox>(1403)->setCurrentIndex(2);
    general.Item<QCheckBox>(1402)->setChecked(true);
    general.Item<QCheckBox>(1406)->setChecked(false);
    general.Item<QCheckBox>(1409)->setChecked(true);
    // A header line is a value of the server's commands: a paste with '*' or '#' is refused.
    general.Item<QLineEdit>(1489)->insert(QStringLiteral("Riga*prima#"));
    // The whole paste is refused rather than stripped of the two characters: the field stays empty
    // and does not become "Rigaprima".
    EXPECT_EQ(general.Item<QLineEdit>(1489)->text(), QString());
    general.Item<QLineEdit>(1489)->insert(QStringLiteral("Riga prima"));
    general.Item<QLineEdit>(1544)->setText(QStringLiteral("60"));
    sheet.SendCommand(platform::IDOK);

    EXPECT_EQ(sheet.Result(), platform::IDOK);
    EXPECT_EQ(general.m_picturePath, picture);
    EXPECT_EQ(general.m_pictureAlignment, 1);
    EXPECT_EQ(general.m_headerPages, 2);
    EXPECT_EQ(general.m_pageNumbers, 1);
    EXPECT_EQ(general.m_compactMode, 0);
    EXPECT_EQ(general.m_saveToLogFile, 1);
    EXPECT_EQ(general.m_linesPerPage, 60);
    EXPECT_EQ(general.GetHeaderLine(0), QStringLiteral("Riga prima"));
    EXPECT_EQ(general.GetHeaderLine(1), QStringLiteral("Ketra Impianti"));
}

// Offers each bad file twice, through the button and typed into the field, and expects the same
// single message both ways. The sound picture comes last, so the refused ones are tried against a
// field that still holds its first path.
TEST_F(PrintSetupPages, TheHeaderPictureIsARegularFileOfAPicturesSize)
{
    QTemporaryDir dir;
    const QString fifoPath = dir.filePath("pipe.png");
    testsupport::FifoWatch fifo(fifoPath);
    ASSERT_TRUE(fifo.Made());
    QFile big(dir.filePath("big.png"));
    // One byte over the limit is the smallest size to be refused. Resizing sets the length without
    // writing the data.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(kMaxPictureBytes + 1)); // sparse
    big.close();
    const QString good = dir.filePath("logo.png");
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(good));
    const QString locked = dir.filePath("chiuso.png");
    ASSERT_TRUE(logo.save(locked));
    // Made after the picture has been saved, since from here on the file cannot be opened. It
    // stays in scope through the loop, and its Reason() supplies the text the message must end
    // with.
    testsupport::UnreadableFile unreadable(locked);
    // Opens, and its first read fails.
    const QString memory = dir.filePath("memoria.png");
    ASSERT_TRUE(QFile::link("/proc/self/mem", memory));
    // Read as pictures when picked: an empty file, a text named as a picture, a
    // picture cut short.
    const QString empty = dir.filePath("empty.png"), fake = dir.filePath("fake.png"), cut = dir.filePath("cut.png");
    // The temporary QFile creates the file and closes it at the end of the statement, leaving zero
    // bytes on disk.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile text(fake);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("Logo della ditta\n") > 0);
    text.close();
    QImage large(64, 64, QImage::Format_RGB32);
    // Varied pixels keep the compressed data long, so cutting the file in half loses pixel data
    // but leaves the PNG signature and header. The file is thus recognised as a picture with
    // damaged data, unlike the text file. The largest value is 63 * 4 = 252, within a colour byte.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            large.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
    ASSERT_TRUE(large.save(cut));
    ASSERT_TRUE(QFile(cut).resize(QFileInfo(cut).size() / 2));
    // A sound picture larger than the image reader lets itself hold in memory (a
    // 20000 x 20000 one at its usual 256 MB; here its limit is brought down to 1 MB).
    const QString huge = dir.filePath("grande.png");
    ASSERT_TRUE(QImage(1000, 1000, QImage::Format_RGB32).save(huge));
    const int limit = QImageReader::allocationLimit();
    // The reader's limit is one setting for the whole process, so it is put back even when an
    // assertion ends the case early. At 4 bytes a pixel the 1000 x 1000 picture needs about 3.8
    // MB, over the 1 MB set here, while the 64 x 64 one needs 16 KB.
    const auto putBack = qScopeGuard([limit] { QImageReader::setAllocationLimit(limit); });
    QImageReader::setAllocationLimit(1);
    general.m_picturePath = QStringLiteral("/home/tecnico/logo.png");
    show(general);

    const struct {
        QString path;
        QString message; // empty: taken
    } cases[] = {
        {fifoPath, "Tipo di file errato"},
        {big.fileName(), "Il file è troppo grande."},
        {locked, QStringLiteral("Impossibile aprire il file %1: %2.").arg(locked, unreadable.Reason())},
        {memory, QStringLiteral("Impossibile leggere il file %1: %2.").arg(memory, platform::SystemReason(EIO))},
        {empty, QStringLiteral("Il file %1 è vuoto: non è un'immagine.").arg(empty)},
        {fake, QStringLiteral("Il file %1 non è un'immagine di un formato conosciuto.").arg(fake)},
        {cut, QStringLiteral("Il file %1 non è un'immagine leggibile: i suoi dati sono danneggiati.").arg(cut)},
        {huge,
         QStringLiteral("Il file %1 è un'immagine di 1000 x 1000 punti: per leggerla servono più dei 1 MB di "
                        "memoria che il lettore di immagini si concede.")
             .arg(huge)},
        {good, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        testsupport::clearMessageBoxes();
        // Kept to show that a refused pick leaves the field as it was, where an accepted one
        // replaces the path.
        const QString before = general.Item<QLineEdit>(1393)->text();
        platform::SetFileDialogHandler([&](const platform::FileDialogRequest &) { return QStringList{c.path}; });
        testsupport::clickThroughWindow(general.Item<QPushButton>(1181));
        EXPECT_EQ(testsupport::messageBoxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(general.Item<QLineEdit>(1393)->text(), c.message.isEmpty() ? c.path : before);
        // The same path typed into the field is held to the same on OK.
        const QString picked = general.Item<QLineEdit>(1393)->text();
        testsupport::clearMessageBoxes();
        general.Item<QLineEdit>(1393)->setText(c.path);
        // UpdateData(true) carries the controls into the fields and returns false when a value is
        // refused. The picked path is put back afterwards, so the typed one does not become the
        // next pass's starting point.
        EXPECT_EQ(general.UpdateData(true), c.message.isEmpty());
        EXPECT_EQ(testsupport::messageBoxTexts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        general.Item<QLineEdit>(1393)->setText(picked);
    }
    // A path kept from before that has become a FIFO prints no picture, and waits for nothing.
    CPrintPicture picture;
    picture.SetImageFile(fifoPath);
    EXPECT_TRUE(picture.GetImage().isNull());
    picture.SetImageFile(good);
    EXPECT_EQ(picture.GetImage().size(), QSize(4, 2));
    // Covers the whole case: the pick, the typed path and the print picture must all have turned
    // the FIFO away by looking at its type.
    EXPECT_FALSE(fifo.OpenedForReading()) << "refused before open(), which would wait for a writer";
}

TEST_F(PrintSetupPages, ThePictureDialogOpensInTheFolderOfTheLastPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath("loghi")));
    const QString logo = dir.filePath("loghi/logo.png");
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(logo));
    show(general);
    testsupport::FileDialogProbe probe;
    probe.answer = logo;
    general.Item<QPushButton>(1181)->click();
    ASSERT_EQ(general.Item<QLineEdit>(1393)->text(), logo);
    // With the field empty, the folder offered the second time can come from nowhere but the
    // earlier pick.
    general.Item<QLineEdit>(1393)->clear(); // no picture: the dialog has no path to start from
    probe.answer.clear();
    general.Item<QPushButton>(1181)->click();
    EXPECT_EQ(probe.offered, dir.filePath("loghi"));
}

TEST_F(PrintSetupPages, LinesPerPageFromOneToSixty)
{
    show(general);
    const struct {
        const char *typed;
        // 0 and 61 lie just outside the range, 1 and 60 are its ends, and "venti" is not a number.
        // The order matters: 60 is the last value accepted, so the field must still hold 60 after
        // "venti" has been refused.
        bool accepted;
    } cases[] = {{"0", false}, {"61", false}, {"1", true}, {"60", true}, {"venti", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        testsupport::clearMessageBoxes();
        general.Item<QLineEdit>(1544)->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(general.UpdateData(true), c.accepted);
        EXPECT_EQ(testsupport::messageBoxes().size(), c.accepted ? 0 : 1);
    }
    EXPECT_EQ(general.m_linesPerPage, 60);
    // A refused value keeps the user on the page.
    general.Item<QLineEdit>(1544)->setText(QStringLiteral("61"));
    sheet.SendCommand(platform::IDOK);
    // The result stays 0 because a refused value stops OK from ending the sheet.
    EXPECT_EQ(sheet.Result(), 0);
    EXPECT_EQ(sheet.GetActivePage(), &general);
}

TEST_F(PrintSetupPages, HeaderLinesHoldEightyCharacters)
{
    show(general);
    QLineEdit *line = general.Item<QLineEdit>(1493);
    line->setFocus();
    // Typed as key events into the focused field, so the 81st character is dropped at entry and OK
    // hands back the 80 that were shown.
    QTest::keyClicks(line, QString(81, u'x'));
    EXPECT_EQ(line->text(), QString(80, u'x'));
    sheet.SendCommand(platform::IDOK);
    EXPECT_EQ(general.GetHeaderLine(2), QString(80, u'x'));
}

TEST_F(PrintSetupPages, ProgramPageOffersAllOrOneExtensionAndLine)
{
    program.m_extensionFilter = QStringLiteral("45");
    show(program);
    auto *extensions = program.Item<QComboBox>(1568);
    auto *lines = program.Item<QComboBox>(1572);
    QStringList expected{"Tutti"};
    // Extensions 41 to 52 are twelve entries, thirteen with "Tutti" in front.
    for (int n = 41; n <= 52; ++n)
        expected << QString::number(n);
    EXPECT_EQ(items(extensions), expected);
    EXPECT_EQ(extensions->currentText(), QStringLiteral("45"));
    EXPECT_EQ(items(lines), QStringList({"Tutti", "81", "82", "83"}));
    EXPECT_EQ(lines->currentText(), QStringLiteral("Tutti")); // an empty filter
    reporttest::snapshot(sheet, "print-setup-program");

    // Index 0 is handed back as an empty string, not as the word shown, so the stored filter does
    // not depend on the language.
    extensions->setCurrentIndex(0);
    lines->setCurrentText(QStringLiteral("82"));
    sheet.SendCommand(platform::IDOK);
    EXPECT_EQ(program.m_extensionFilter, QString());
    EXPECT_EQ(program.m_lineFilter, QStringLiteral("82"));
}

// In another language "Tutti" is still the empty filter.
TEST_F(PrintSetupPages, TranslatedPages)
{
    CLocale::SetProgramDefaults(QStringLiteral("Inglese"), QStringLiteral("LocaleCfg.loc"));
    program.m_lineFilter = QStringLiteral("83");
    show(program);
    EXPECT_EQ(program.Item<QComboBox>(1568)->itemText(0), QStringLiteral("All"));
    program.Item<QComboBox>(1572)->setCurrentIndex(0);
    // The page is found by the Italian title given in SetUp although the sheet is shown in
    // English. Moving away from the program page must not lose the choice made there: OK takes
    // both pages' values.
    sheet.SelectItem(sheet.FindItem(QStringLiteral("Stampe::Generale")));
    general.Item<QLineEdit>(1544)->setText(QStringLiteral("30"));
    reporttest::snapshot(sheet, "print-setup-general-english");
    sheet.SendCommand(platform::IDOK);
    EXPECT_EQ(program.m_lineFilter, QString());
    EXPECT_EQ(general.m_linesPerPage, 30);
}

} // namespace
