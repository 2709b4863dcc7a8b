/*
 * Moves the print settings between the members of two property pages and their controls. On the
 * general page DoDataExchange carries the check boxes, header lines and lines per page, with their
 * limits, and checks the picture path. The combo boxes and the path field are filled in
 * OnInitDialog and read back in OnOK. The programming-data page has only two filter boxes and
 * needs no exchange of its own.
 */
#include "client/views/PrintSetupPages.h"

#include "platform/widgets/CommandText.h"
#include "model/ConfigModel.h"
#include "settings/CfgIniFile.h"
#include "model/ProgParam.h"
#include "platform/core/Locale.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/StandardDialogs.h"
#include "client/views/PrintElements.h"
#include "ui_CPrintSetupGeneralPage.h"
#include "ui_CPrintSetupProgramPage.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

namespace net {

namespace {

// Fills a list with translated words and selects the index (none when out of range).
void fillChoices(QComboBox *combo, std::initializer_list<const char *> words, int selected)
{
    combo->clear();
    for (const char *word : words)
        combo->addItem(CLocale::Tr(QString::fromUtf8(word)));
    // With three words, 0 to 2 select an entry and 3 gives -1. The general page's OnOK stores that
    // -1 in the member if the user chooses nothing.
    combo->setCurrentIndex(selected >= 0 && selected < combo->count() ? selected : -1);
}

// "Tutti" and the numbers; the filter's entry is selected, "Tutti" for an empty one.
void fillFilter(QComboBox *combo, const QStringList &numbers, const QString &filter)
{
    combo->clear();
    combo->addItem(CLocale::Tr(QStringLiteral("Tutti")));
    combo->addItems(numbers);
    // The whole entry has to match, ignoring case: filter "12" finds "12" but not "120".
    const int found = filter.isEmpty() ? 0 : combo->findText(filter, Qt::MatchFixedString);
    // A filter that names no number any more shows as "Tutti", which it becomes on OK.
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

// Reverses fillFilter: both "Tutti" and no selection give an empty filter. The comparison is with
// the translated word, so the language must be the one the list was filled in.
QString chosenFilter(const QComboBox *combo)
{
    if (combo->currentIndex() < 0)
        return QString();
    const QString text = combo->currentText();
    return text == CLocale::Tr(QStringLiteral("Tutti")) ? QString() : text;
}

} // namespace

// ---------------------------------------------------------------- general page

CPrintSetupGeneralPage::CPrintSetupGeneralPage() : m_ui(std::make_unique<Ui::CPrintSetupGeneralPage>())
{
    m_ui->setupUi(this);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
CPrintSetupGeneralPage::~CPrintSetupGeneralPage() = default;

QString CPrintSetupGeneralPage::GetHeaderLine(int i) const
{
    return (i >= 0 && i < 3) ? m_headerLines[i] : QString();
}

void CPrintSetupGeneralPage::SetHeaderLine(int i, const CGeneralParam &item)
{
    if (i >= 0 && i < 3)
        m_headerLines[i] = item.GetValue();
}

void CPrintSetupGeneralPage::DoDataExchange(platform::DataExchange &dx)
{
    platform::DDX_Check(dx, IDC_FIRST_PAGE_ONLY, m_pictureFirstPageOnly);
    platform::DDX_Check(dx, IDC_FIT_TO_WIDTH, m_fitPictureToWidth);
    platform::DDX_Check(dx, IDC_KEEP_PROPORTIONS, m_keepPictureProportions);
    platform::DDX_Check(dx, IDC_PAGE_NUMBERS, m_pageNumbers);
    platform::DDX_Check(dx, IDC_COMPACT, m_compactMode);
    platform::DDX_Check(dx, IDC_HIGHLIGHTED, m_highlightedTitles);
    platform::DDX_Check(dx, IDC_TO_PRINTER, m_sendToPrinter);
    platform::DDX_Check(dx, IDC_TO_LOG_FILE, m_saveToLogFile);
    // The ids of the three fields are not consecutive, so the index is mapped through a table.
    const int lineIds[3] = {IDC_LINE1, IDC_LINE2, IDC_LINE3};
    for (int i = 0; i < 3; ++i) {
        platform::DDX_Text(dx, lineIds[i], m_headerLines[i]);
        // As in MFC, a limit check has to follow directly on the exchange of its own value.
        platform::DDV_MaxChars(dx, m_headerLines[i], kMaxHeaderLine);
    }
    platform::DDX_Text(dx, IDC_LINES_PER_PAGE, m_linesPerPage);
    // The member starts at 0, which lies outside these limits, so a real count has to be set
    // before the page is used.
    platform::DDV_MinMaxInt(dx, m_linesPerPage, 1, 60);
    if (dx.m_bSaveAndValidate) {
        dx.PrepareCtrl(IDC_PICTURE_PATH);
        // The path is read straight from the field, since m_picturePath still holds the value from
        // opening or from the last browse.
        const QString path = m_ui->picturePath->text();
        if (!CCfgIniFile::CanKeepHeaderImagePath(path))
            dx.Fail(CCfgIniFile::CannotKeepPathText(path));
        // A path typed into the field is held to what a picked one is.
        if (!path.isEmpty() && path != m_picturePath)
            if (const QString why = PictureFileProblem(path); !why.isEmpty())
                dx.Fail(why);
    }
}

bool CPrintSetupGeneralPage::OnInitDialog()
{
    // The header lines are kept by the server as values of its commands.
    for (QLineEdit *line : {m_ui->line1, m_ui->line2, m_ui->line3})
        controls::KeepCommandText(line);
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    m_ui->picturePath->setText(m_picturePath);
    // The order of the words gives the stored index its meaning: 0 is "Destra", 1 "Sinistra", 2
    // "Centrato". The alignment table in ReportDecorations.cpp depends on the same order.
    fillChoices(m_ui->alignment, {"Destra", "Sinistra", "Centrato"}, m_pictureAlignment);
    fillChoices(m_ui->headerPages, {"Nessuna pagina", "Prima pagina", "Tutte le pagine"}, m_headerPages);
    return true;
}

// Handles the browse button and returns false for other ids. A cancelled or refused choice also
// counts as handled and leaves both the member and the field as they were.
bool CPrintSetupGeneralPage::OnCommand(int id)
{
    if (id != IDC_BROWSE)
        return false;
    platform::FileDialogRequest request;
    request.filter =
        QStringLiteral("%1 (*.bmp;*.jpg;*.gif;*.png;*.tif)|*.bmp;*.jpg;*.gif;*.png;*.tif|"
                       "%2 (*.*)|*.*||")
            .arg(CLocale::Tr(QStringLiteral("File immagine")), CLocale::Tr(QStringLiteral("Tutti i file")));
    request.fileName = m_ui->picturePath->text();
    request.kind = QStringLiteral("picture");
    request.parent = this;
    const QString chosen = platform::GetFileName(request);
    if (chosen.isEmpty())
        return true;
    if (!CCfgIniFile::CanKeepHeaderImagePath(chosen)) {
        platform::MessageBox(CCfgIniFile::CannotKeepPathText(chosen),
                             CLocale::Tr(QStringLiteral("Messaggio per l'utente")), platform::MB_ICONEXCLAMATION);
        return true;
    }
    if (const QString why = PictureFileProblem(chosen); !why.isEmpty()) {
        platform::MessageBox(why, CLocale::Tr(QStringLiteral("Messaggio per l'utente")), platform::MB_ICONEXCLAMATION);
        return true;
    }
    // Member and field are set together, so DoDataExchange sees no difference and does not check
    // the picked file again.
    m_picturePath = chosen;
    m_ui->picturePath->setText(chosen);
    return true;
}

void CPrintSetupGeneralPage::OnOK()
{
    m_pictureAlignment = m_ui->alignment->currentIndex();
    m_headerPages = m_ui->headerPages->currentIndex();
    m_picturePath = m_ui->picturePath->text();
    PropertyPage::OnOK();
}

// ---------------------------------------------------------------- programming-data page

CPrintSetupProgramPage::CPrintSetupProgramPage() : m_ui(std::make_unique<Ui::CPrintSetupProgramPage>())
{
    m_ui->setupUi(this);
}

CPrintSetupProgramPage::~CPrintSetupProgramPage() = default;

bool CPrintSetupProgramPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    // The lists are read from the configuration model whenever the page is initialised, so they
    // show the numbers it holds at that moment.
    fillFilter(m_ui->extensionFilter, *theConfigModel().GetExtensionNumberList(), m_extensionFilter);
    fillFilter(m_ui->lineFilter, *theConfigModel().GetLineCodeList(), m_lineFilter);
    return true;
}

void CPrintSetupProgramPage::OnOK()
{
    // An empty result means no restriction, the same form in which fillFilter accepts it the next
    // time.
    m_extensionFilter = chosenFilter(m_ui->extensionFilter);
    m_lineFilter = chosenFilter(m_ui->lineFilter);
    PropertyPage::OnOK();
}

} // namespace net
