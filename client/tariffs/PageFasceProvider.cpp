/*
 * Edits telephone providers, each with prefix tables, excluded entries and time bands per weekday.
 * The records are owned raw pointers in m_providers; m_current and its currentTable say what is on
 * view. Four EntryFields objects stand between the typed fields and the records: they run the
 * apply functions, ask before typed work is lost, and must exist before the provider list is
 * filled. An edit changes the records, marks them unsaved with setSaved(0) and usually calls
 * refresh(), which rebuilds the lower lists. Copy and paste also depend on m_menuSource, set by
 * the last right click.
 */
#include "client/tariffs/PageFasceProvider.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "platform/widgets/CharFilterEdit.h"
#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/CommandText.h"
#include "platform/widgets/IconButton.h"
#include "platform/widgets/VirtualKey.h"
#include "platform/widgets/XListCtrl.h"
#include "client/tariffs/PrefissiDlg.h"
#include "client/tariffs/ProviderCsv.h"
#include "client/tariffs/TariffFile.h"
#include "client/tariffs/TariffIcons.h"
#include "client/tariffs/TariffMessages.h"
#include "client/tariffs/TariffPrint.h"
#include "client/tariffs/TariffTransfer.h"
#include "settings/Utility.h"
#include "platform/core/MessageBox.h"
#include "platform/core/RegularFile.h"
#include "platform/ui/EntryFields.h"
#include "platform/ui/LocaleUi.h"
#include "platform/ui/PrintDialog.h"
#include "platform/ui/StandardDialogs.h"
#include "ui_CPageFasceProvider.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QTabBar>
#include <QTimeEdit>

namespace net {

namespace {

constexpr int kDeleteKey = 46; // VK_DELETE
// A deletion is asked with No as the answer Enter gives.
constexpr unsigned kAskDelete = unsigned(platform::MB_YESNO) | platform::MB_DEFBUTTON2;
// The colour is data as well as looks: isRedLine() tests for this exact value and lineEntry() puts
// the '-' back from it. A line in another red would lose its exclusion when copied, deleted or
// renamed.
const controls::COLORREF kRed = controls::RGB(255, 0, 0);
const controls::COLORREF kPaleRed = controls::RGB(232, 128, 128);

// A runner set in this hook takes the place of QMenu::exec() in runMenu(), and the action it
// returns is treated as the user's click.
platform::Hook<CPageFasceProvider::MenuRunner> &menuRunner()
{
    static platform::Hook<CPageFasceProvider::MenuRunner> hook("CPageFasceProvider::SetMenuRunner");
    return hook;
}

QString quoted(const QString &text)
{
    return QStringLiteral("\"%1\"").arg(text);
}

// The command id travels on the action itself: runMenu() reads it back and sends it to
// OnCommand(). An action without an id would do nothing when chosen.
QAction *addItem(QMenu &menu, int id, const char *text, int icon)
{
    QAction *action = menu.addAction(QIcon(TariffIcons::Icon(icon)), Loc(text));
    platform::SetControlId(action, id);
    return action;
}

bool isRedLine(const ColourListItem *r)
{
    return r && r->textColour == kRed;
}

// A provider's CSV file from the file dialog (to write when save); empty when cancelled.
QString askCsvPath(QWidget *parent, bool save, const QString &fileName = {})
{
    platform::FileDialogRequest request;
    request.save = save;
    request.fileName = fileName;
    request.filter = QStringLiteral("%1 (*.csv)|*.csv||").arg(Loc("Valori separati da virgola"));
    request.defaultExtension = QStringLiteral("csv");
    request.kind = QStringLiteral("provider-csv");
    request.parent = parent;
    return platform::GetFileName(request);
}

} // namespace

CPageFasceProvider::CPageFasceProvider(QWidget *parent)
    : PropertyPage(parent), m_ui(std::make_unique<Ui::CPageFasceProvider>())
{
    m_ui->setupUi(this);
    SetHasHelp(true);
    // Monday comes first, so a tab's index, an index into a table's bands and the ranges given to
    // applyDay() all mean the same day.
    for (const char *day : {"Lun.", "Mar.", "Mer.", "Gio.", "Ven.", "Sab.", "Dom."})
        m_dayNames << Loc(day);
}

CPageFasceProvider::~CPageFasceProvider()
{
    // The providers and the copied bands are raw pointers owned by the page, so they are freed by
    // hand; the copied provider and table sit in owning pointers.
    tariffs::FreeProviders(m_providers);
    for (auto &day : m_clipBands)
        qDeleteAll(day);
}

int CPageFasceProvider::CopyProviders(const tariffs::ProviderList &src, tariffs::ProviderList &dst)
{
    return tariffs::CopyProviders(src, dst);
}

int CPageFasceProvider::SetLocalPrefix(const QString &prefix)
{
    m_districtPrefix = prefix;
    return 1;
}

CPageFasceProvider::MenuRunner CPageFasceProvider::SetMenuRunner(MenuRunner runner)
{
    return menuRunner().Set(std::move(runner));
}

// The index is -1 when no tab is current, so callers check the range before they index a table's
// bands with it.
int CPageFasceProvider::SelectedDay() const
{
    return m_ui->dayTabs->currentIndex();
}

// The band list is no CColourListBox and is not reached through here. An unknown id gives null,
// which the callers that take an id from a notice test for.
CColourListBox *CPageFasceProvider::list(int id) const
{
    switch (id) {
    case ListProviders: return m_ui->providerList;
    case ListTables: return m_ui->tableList;
    case ListPrefixes: return m_ui->prefixList;
    default: return nullptr;
    }
}

// ---------------------------------------------------------------- set-up

bool CPageFasceProvider::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    setDistrictLabel();
    setupControls();
    // Must come before fillProviderList(), which uses m_providerFields without a null check.
    setupEntryFields();
    if (!m_current && !m_providers.isEmpty())
        m_current = m_providers.first();
    // The state at opening, encoded as the tariff file would hold it. dataChanged() encodes again
    // with the same arguments and compares the bytes, so both calls have to stay alike.
    m_opened = TariffFile::Encode(m_districtPrefix, 1, m_providers, QString());
    fillProviderList();
    refresh();
    return true;
}

// ---------------------------------------------------------------- the fields beside the lists

void CPageFasceProvider::setupEntryFields()
{
    using platform::EntryFields;
    EntryFields::Member provider;
    // A provider is known by its number and not by its row, so the key still finds the right
    // record after the list is refilled or a line above it is deleted.
    provider.key = [this](int row) {
        const ColourListItem *r = m_ui->providerList->Record(row);
        return r ? QVariant(int(r->object)) : QVariant();
    };
    provider.show = [this](const QVariant &number) { showProvider(number); };
    provider.apply = [this](const QVariant &number) { return applyProvider(number); };
    provider.name = [this](const QVariant &number) {
        const ProviderRecord *p = number.isValid() ? tariffs::ProviderByNumber(m_providers, number.toInt()) : nullptr;
        return quoted(p ? p->name : tariffs::NameOf(m_ui->providerName->text()));
    };
    provider.typedName = [this] { return quoted(tariffs::NameOf(m_ui->providerName->text())); };
    m_providerFields = std::make_unique<EntryFields>(
        m_ui->providerList, QList<QWidget *>{m_ui->providerName, m_ui->providerPrefix}, provider);
    m_providerFields->SetMarkTarget(m_ui->providerTitle);
    // A band typed belongs to the provider shown: asked about before another is.
    m_providerFields->SetBeforeMove([this] { return m_bandFields->MayChangeOwner(); });

    // The table's name field shows the current table's name and names a new one.
    EntryFields::Member table;
    // The object of a table's line is its tableId, which refresh() hands out afresh: a key kept
    // across a refresh can mean another table.
    table.key = [this](int row) { return QVariant(int(m_ui->tableList->GetItemObject(row))); };
    table.show = [this](const QVariant &) {
        const PrefixTable *t = lowerEnabled() ? CurrentTable() : nullptr;
        m_ui->tableName->setText(t ? t->name : QString());
    };
    table.apply = [this](const QVariant &) { return addTable(); };
    table.name = [this](const QVariant &) { return quoted(tariffs::NameOf(m_ui->tableName->text())); };
    m_tableFields = std::make_unique<EntryFields>(m_ui->tableList, QList<QWidget *>{m_ui->tableName}, table,
                                                  EntryFields::Follow::NewEntry);
    m_tableFields->SetMarkTarget(m_ui->tablesTitle);

    EntryFields::Member prefixes;
    prefixes.key = [](int row) { return QVariant(row); };
    prefixes.show = [this](const QVariant &) { m_ui->numbers->clear(); };
    prefixes.apply = [this](const QVariant &) { return addPrefixes(); };
    prefixes.name = [this](const QVariant &) { return quoted(m_ui->numbers->text()); };
    m_prefixFields = std::make_unique<EntryFields>(m_ui->prefixList, QList<QWidget *>{m_ui->numbers}, prefixes,
                                                   EntryFields::Follow::NewEntry);
    m_prefixFields->SetMarkTarget(m_ui->prefixesTitle);

    // The band fields keep what was last added for the next band; a band dropped
    // leaves them as they open. A band is typed for the provider, table and day shown.
    EntryFields::Member band;
    band.key = [](int row) { return QVariant(row); };
    band.show = [this](const QVariant &) {
        m_ui->startTime->setTime(QTime(0, 0));
        m_ui->endTime->setTime(QTime(0, 0));
        for (QLineEdit *cost : {m_ui->costAtAnswer, m_ui->costPerMinute})
            cost->setText(QString());
    };
    band.apply = [this](const QVariant &) { return addBand(); };
    band.name = [this](const QVariant &) {
        const QString times = quoted(QStringLiteral("%1-%2").arg(m_ui->startTime->text(), m_ui->endTime->text()));
        const PrefixTable *t = CurrentTable();
        const int day = SelectedDay();
        // Without a provider, table or valid day the question names just the times. Otherwise it
        // reads like "08:00-13:00" (provider, table, Lun.), so the user sees where the band would
        // go.
        if (!m_current || !t || day < 0 || day >= m_dayNames.size())
            return times;
        return QStringLiteral("%1 (%2, %3, %4)").arg(times, m_current->name, t->name, m_dayNames.at(day));
    };
    m_bandFields = std::make_unique<EntryFields>(
        m_ui->bandList, QList<QWidget *>{m_ui->startTime, m_ui->endTime, m_ui->costAtAnswer, m_ui->costPerMinute}, band,
        EntryFields::Follow::NewEntry);
    EntryFields::Texts bandTexts = EntryFields::ItalianTexts();
    bandTexts.ownerMove =
        QStringLiteral("La fascia oraria %1 non è stata inserita. Inserirla prima di passare ad "
                       "altro provider, tabella o giorno? (No: va persa. Annulla: resta da inserire.)");
    m_bandFields->SetTexts(bandTexts);
    m_bandFields->SetMarkTarget(m_ui->bandsTitle);
}

// The tab bar has already moved when this runs, while m_day still holds the day whose bands are on
// view. Comparing the two tells a real change from a signal for the day already shown, and m_day
// is updated only in the callback that goes ahead with the move.
void CPageFasceProvider::onDayChanged(int day)
{
    // A band typed for the day shown is asked about first.
    if (day != m_day)
        m_bandFields->ChangeOwnerByTab(m_ui->dayTabs, m_day, day, [this](int shown) {
            m_day = shown;
            refresh();
        });
}

// Gate for the file commands: typed but not inserted work is settled first, and false calls the
// command off. Before OnInitDialog() there are no fields and so nothing to ask. replaces tells the
// fields whether their data is about to be dropped or just written out.
bool CPageFasceProvider::mayRunFileCommand(bool replaces)
{
    using platform::EntryFields;
    if (!m_providerFields)
        return true;
    if (holdsTyped())
        showPage();
    return EntryFields::MayRunFileCommand(allFields(),
                                          replaces ? EntryFields::FileUse::Replace : EntryFields::FileUse::Write);
}

// The order is also the order of the questions: provider, table, prefixes, band. Before
// setupEntryFields() the pointers are null, so callers either test each one or test
// m_providerFields first.
QList<platform::EntryFields *> CPageFasceProvider::allFields() const
{
    return {m_providerFields.get(), m_tableFields.get(), m_prefixFields.get(), m_bandFields.get()};
}

bool CPageFasceProvider::holdsTyped() const
{
    for (const platform::EntryFields *f : allFields())
        if (f && f->HoldsTyped())
            return true;
    return false;
}

bool CPageFasceProvider::dataChanged() const
{
    return TariffFile::Encode(m_districtPrefix, 1, m_providers, QString()) != m_opened;
}

void CPageFasceProvider::showPage()
{
    if (platform::PropertySheet *sheet = GetParentSheet(); sheet && sheet->GetActivePage() != this)
        sheet->SetActivePage(this);
}

// Goes through the fields in turn and stops at the first refusal. The page is brought to the front
// first, so that a question is asked with its fields in view.
bool CPageFasceProvider::MayConfirm()
{
    if (!m_providerFields || !holdsTyped())
        return true;
    showPage();
    for (platform::EntryFields *f : allFields())
        if (!f->MayLeave())
            return false;
    return true;
}

// Covers both kinds of work: text still in the fields, and records that differ from the snapshot
// taken at opening.
bool CPageFasceProvider::HoldsTypedWork() const
{
    return m_providerFields && (holdsTyped() || dataChanged());
}

// m_current can be set while no provider line is highlighted, so the highlight is tested as well.
// refresh() makes the same test without the district prefix, which enableGroups() adds.
bool CPageFasceProvider::lowerEnabled() const
{
    return !m_districtPrefix.isEmpty() && m_current && providerLineSelected() && CurrentTable();
}

// The provider fields call this when the entry they show changes. An invalid number leaves
// m_current as it was; the missing highlight is then what makes refresh() empty and disable the
// lower groups.
void CPageFasceProvider::showProvider(const QVariant &number)
{
    if (ProviderRecord *p = number.isValid() ? tariffs::ProviderByNumber(m_providers, number.toInt()) : nullptr) {
        m_current = p;
        m_ui->providerName->setText(p->name);
        m_ui->providerPrefix->setText(p->accessPrefix);
        // Choosing a provider counts as a change of the tariff data.
        if (!m_ownShow)
            setSaved(0);
    }
    // No provider highlighted: the fields keep their text (to insert as a new one),
    // the lower groups are emptied and disabled.
    refresh();
}

// For changes of the shown entry that the page makes itself. The flag is up just during the call,
// so showProvider() does not mark the data as unsaved for a choice the user did not make.
void CPageFasceProvider::showProviderEntry(const QVariant &number)
{
    m_ownShow = true;
    if (number.isValid())
        m_providerFields->ShowEntry(number);
    else
        m_providerFields->ShowNew();
    m_ownShow = false;
}

// An empty result means refused, and the typed text stays; a number means applied, and names the
// entry now held. A valid key updates that provider, an invalid one creates a new one.
std::optional<QVariant> CPageFasceProvider::applyProvider(const QVariant &number)
{
    ProviderRecord *p = number.isValid() ? tariffs::ProviderByNumber(m_providers, number.toInt()) : nullptr;
    // The key can outlive its provider. Refusing here keeps an update from turning into an
    // insertion.
    if (number.isValid() && !p)
        return std::nullopt;
    const QString name = tariffs::NameOf(m_ui->providerName->text());
    // Return or a question's "Sì" over an emptied name: said, the fields stay.
    if (name.isEmpty())
        TariffMessages::Warn("Il nome non può essere vuoto.");
    if (!nameAccepted(tariffs::CheckProviderName(m_providers, name, p), name))
        return std::nullopt;
    if (p) {
        p->name = name;
        p->accessPrefix = m_ui->providerPrefix->text();
    } else {
        p = tariffs::NewProvider(nextProvider++, name, m_ui->providerPrefix->text(), m_districtPrefix);
        m_providers.append(p);
    }
    // The list is refilled before the number is returned, so the key already has a line when the
    // caller gets it.
    fillProviderList();
    setSaved(0);
    return QVariant(p->number);
}

// refresh() ends here. Fields with typed work are passed over so that a rebuild does not wipe
// them, and the band fields are left out because they keep the last band's values for the next
// one.
void CPageFasceProvider::showNewEntryFields()
{
    for (platform::EntryFields *f : {m_tableFields.get(), m_prefixFields.get()})
        if (f && !f->HoldsTyped())
            f->ShowCurrent();
}

void CPageFasceProvider::setDistrictLabel()
{
    QLabel *label = m_ui->districtLabel;
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // Without a district prefix enableGroups() disables the editing controls and file buttons, so
    // the warning below tells the user why the page cannot be used.
    if (!m_districtPrefix.isEmpty()) {
        label->setText(QStringLiteral("%1: %2").arg(Loc("Prefisso Locale"), m_districtPrefix));
        return;
    }
    TariffMessages::Warn("Prima di configurare i parametri del Calcolo Tariffe è necessario impostare il prefisso "
                         "del proprio distretto in: Centralino-Generale-Abilitazioni-Prefisso proprio distretto");
    label->setText(Loc("Nessun prefisso configurato"));
}

void CPageFasceProvider::setupControls()
{
    struct FileButton {
        CIconButton *button;
        int icon;
        const char *tip;
    } buttons[] = {
        {m_ui->openButton, TariffIcons::Open, "Apri configurazione salvata"},
        {m_ui->saveButton, TariffIcons::Save, "Salva configurazione"},
        {m_ui->newButton, TariffIcons::New, "Nuova configurazione"},
        {m_ui->printButton, TariffIcons::Print, "Stampa"},
    };
    for (const FileButton &b : buttons) {
        b.button->SetIcon(TariffIcons::Icon(b.icon));
        b.button->EnableBalloonTooltip();
        b.button->SetTooltipText(Loc(b.tip));
    }
    CIconButton *exclude = m_ui->excludeButton;
    // The button keeps its state, which other steps read later: typed and known prefixes are added
    // as exclusions, selected ones are converted, and a click on a table excludes it instead of
    // showing it.
    exclude->SetCheckMode(true);
    exclude->SetIcon(TariffIcons::Icon(TariffIcons::ExcludeOn), TariffIcons::Icon(TariffIcons::ExcludeOff));
    exclude->OffsetColor(CIconButton::BTNST_COLOR_BK_IN, 30);

    // Group titles: bold, twice as high as the "Provider" label's own font.
    QFont title = m_ui->providerTitle->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 2);
    for (QLabel *l : {m_ui->providerTitle, m_ui->tablesTitle, m_ui->prefixesTitle, m_ui->bandsTitle})
        l->setFont(title);

    // The id given here comes back as lparam in the list's notices, which is how OnAppMessage()
    // tells the three lists apart.
    m_ui->providerList->SetOwnerPage(this, ListProviders);
    m_ui->tableList->SetOwnerPage(this, ListTables);
    m_ui->prefixList->SetOwnerPage(this, ListPrefixes);
    m_ui->prefixList->setSelectionMode(QAbstractItemView::ExtendedSelection);

    CUtility::SetTimePickerFormat(m_ui->startTime);
    CUtility::SetTimePickerFormat(m_ui->endTime);

    QTabBar *tabs = m_ui->dayTabs;
    while (tabs->count() > 0)
        tabs->removeTab(0);
    for (const QString &day : m_dayNames)
        tabs->addTab(day);
    tabs->setCurrentIndex(0);
    m_day = 0;
    // Connected after the tabs are filled and the first is chosen, so building them does not run
    // onDayChanged().
    connect(tabs, &QTabBar::currentChanged, this, [this](int day) { onDayChanged(day); });

    CXListCtrl *bands = m_ui->bandList;
    bands->setColumnCount(4);
    bands->setHeaderLabels({Loc("Dalle ore"), Loc("Alle"), Loc("Alla risposta"), Loc("Al minuto")});
    bands->setSelectionMode(QAbstractItemView::ExtendedSelection);
    bands->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bands, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { onBandsRightClick(pos); });
    // Each column a quarter of the list's width.
    bands->header()->setSectionResizeMode(QHeaderView::Stretch);
    bands->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // "Eurocent ####,##": six digits, unfilled ones read as 0.
    m_costPrefix = Loc("Eurocent") + u' ';
    QString mask;
    // Each character is escaped because some letters are mask codes in Qt: the 'n' of "Eurocent"
    // would otherwise become a place to type in.
    for (const QChar c : m_costPrefix)
        mask += u'\\' + QString(c);
    mask += QStringLiteral("0000,00;0");
    for (QLineEdit *cost : {m_ui->costAtAnswer, m_ui->costPerMinute}) {
        cost->setInputMask(mask);
        cost->setText(QString());
    }

    m_ui->providerPrefix->SetAllowedChars(QStringLiteral("0123456789"));
    m_ui->providerPrefix->setMaxLength(TariffFile::kAccessPrefixLength);
    // Names are kept in the tariff file's fixed fields: a longer one would be cut there
    // and could become another's name. A table's name is also an entry of a table
    // ("-" + name to exclude it), whose field is shorter. The file keeps them in
    // Windows-1252, typed here or renamed in their lists.
    m_ui->providerName->setMaxLength(TariffFile::kProviderNameLength);
    m_ui->providerList->SetEditLimit(TariffFile::kProviderNameLength);
    m_ui->tableName->setMaxLength(TariffFile::kTableNameLength);
    m_ui->tableList->SetEditLimit(TariffFile::kTableNameLength);
    for (QLineEdit *name : {m_ui->providerName, m_ui->tableName})
        controls::KeepCp1252Text(name);
    for (CColourListBox *names : {m_ui->providerList, m_ui->tableList})
        names->SetEditRule(controls::KeepCp1252Text);
    // The separators are allowed besides the prefix characters, so that several entries can be
    // typed at once.
    m_ui->numbers->SetAllowedChars(QString::fromLatin1(ProviderCsv::kPrefixCharacters) + QStringLiteral(" ,;"));
}

// Reads the field by position: "Eurocent 0012,50" loses its prefix and comma, becomes 001250 and
// gives 12.50 eurocents. The display text is used because text() drops unfilled places, which
// would shift the digits. A missing field counts as 0.
double CPageFasceProvider::costOf(int id) const
{
    const auto *edit = Item<QLineEdit>(id);
    if (!edit)
        return 0.0;
    QString digits;
    for (const QChar c : edit->displayText().mid(m_costPrefix.size()))
        if (c != u',')
            digits += c.isDigit() ? c : u'0';
    return digits.toInt() * 0.01;
}

// ---------------------------------------------------------------- lists

void CPageFasceProvider::fillProviderList()
{
    CColourListBox *providers = m_ui->providerList;
    {
        // Both guards last for the inner block, so that emptying and refilling the list is not
        // taken for the user moving the highlight. They are gone again when Reselect() runs.
        const platform::EntryFields::Refill refill(*m_providerFields);
        const QSignalBlocker block(providers);
        providers->clear();
        for (const ProviderRecord *p : m_providers) {
            ColourListItem item;
            item.text = p->name;
            item.object = quintptr(p->number);
            item.editable = 1;
            providers->AddItem(item);
        }
    }
    m_providerFields->Reselect();
}

int CPageFasceProvider::selectedLine(int id) const
{
    CColourListBox *l = list(id);
    if (!l)
        return -1;
    // Gives one line, or -1 when nothing is highlighted. The prefix list allows several, so its
    // commands use selectedLines() instead.
    const QList<QListWidgetItem *> selected = l->selectedItems();
    return selected.isEmpty() ? -1 : l->row(selected.first());
}

QList<int> CPageFasceProvider::selectedLines(int id) const
{
    QList<int> rows;
    CColourListBox *l = list(id);
    for (int i = 0; l && i < l->count(); ++i)
        if (l->item(i)->isSelected())
            rows << i;
    return rows;
}

bool CPageFasceProvider::providerLineSelected() const
{
    return selectedLine(ListProviders) >= 0;
}

// The reverse of addPrefixLine(): a red line "02" gives back "-02", the text the table holds.
// Lookups in a table's entries need this form, not the text on view.
QString CPageFasceProvider::lineEntry(int id, int line) const
{
    const ColourListItem *r = list(id) ? list(id)->Record(line) : nullptr;
    if (!r)
        return {};
    return isRedLine(r) ? QStringLiteral("-") + r->text : r->text;
}

// "-02" is shown as "02" in red and "02" in the normal colour. The sign lives only in the colour
// here, so lineEntry() is needed to get the entry back.
void CPageFasceProvider::addPrefixLine(const QString &entry, int number)
{
    ColourListItem item;
    const bool excluded = entry.startsWith(u'-');
    item.text = excluded ? entry.mid(1) : entry;
    item.textColour = excluded ? kRed : 0;
    // The list of a standard table is disabled: its exclusions stay told apart.
    item.disabledTextColour = excluded ? kPaleRed : 0;
    item.object = quintptr(number);
    item.editable = 1;
    m_ui->prefixList->AddItem(item);
}

void CPageFasceProvider::clearLowerLists()
{
    for (CColourListBox *l : {m_ui->tableList, m_ui->prefixList}) {
        // Emptying a list would otherwise send selection signals for lines that are going away.
        const QSignalBlocker block(l);
        l->clear();
    }
    m_ui->bandList->DeleteAllItems();
}

// Three levels, each needing the one before: a district prefix enables the provider and file
// controls, lower adds tables and bands, prefixes adds the prefix group. A standard table gets
// (true, false): its bands can be edited, its entries cannot.
void CPageFasceProvider::enableGroups(bool lower, bool prefixes)
{
    const bool any = !m_districtPrefix.isEmpty();
    for (int id : {IDC_OPEN, IDC_SAVE, IDC_NEW, IDC_PRINT, IDC_PROVIDERS, IDC_PROVIDER_NAME, IDC_PROVIDER_PREFIX,
                   IDC_ADD_PROVIDER, IDC_UPDATE_PROVIDER})
        GetDlgItem(id)->setEnabled(any);
    for (int id : {IDC_TABLE_NAME, IDC_TABLES, IDC_ADD_TABLE, IDC_BANDS, IDC_START, IDC_END, IDC_PER_MINUTE,
                   IDC_AT_ANSWER, IDC_DAYS, IDC_ADD_BAND})
        GetDlgItem(id)->setEnabled(any && lower);
    for (int id : {IDC_NUMBERS, IDC_PREFIXES, IDC_ADD_PREFIXES, IDC_EXCLUDE, IDC_KNOWN})
        GetDlgItem(id)->setEnabled(any && lower && prefixes);
}

// Rebuilds the lower lists from the records and then decides what is enabled. It follows m_current
// and currentTable, so code that deletes a record must have changed or nulled the pointer to it
// before calling.
void CPageFasceProvider::refresh()
{
    if (m_current) {
        clearLowerLists();
        CColourListBox *tables = m_ui->tableList;
        int number = 1;
        for (PrefixTable *t : m_current->tables) {
            // Tables are renumbered from 1 at each rebuild. With three tables, deleting the second
            // leaves ids 1 and 2 and a next id of 3; ids noted before are out of date.
            t->tableId = number++;
            ColourListItem item;
            item.text = t->name;
            item.object = quintptr(t->tableId);
            const bool standard = tariffs::IsStandardTable(t);
            item.disabled = standard ? 1 : 0;
            item.editable = standard ? 0 : 1;
            tables->AddItem(item);
        }
        m_current->nextTableId = number;
        // Null is a valid way to ask for the first table, and paste() relies on it after replacing
        // a provider's tables.
        if (!m_current->currentTable && !m_current->tables.isEmpty())
            m_current->currentTable = m_current->tables.first();
        if (PrefixTable *t = m_current->currentTable) {
            const int row = int(m_current->tables.indexOf(t));
            // Without the blocker this highlight would come back as a table chosen by the user,
            // which marks the data unsaved and calls refresh() again.
            const QSignalBlocker block(tables);
            tables->setCurrentRow(row);
            // Empty entries get no line but are still counted, so a line's number stays its
            // entry's place in the table, from 1.
            int n = 1;
            for (const QString &entry : t->entries) {
                if (!entry.isEmpty())
                    addPrefixLine(entry, n);
                ++n;
            }
            fillBandList();
        }
    }
    const PrefixTable *table = CurrentTable();
    // m_current may be set with no provider highlighted. The lists were then filled above for
    // nothing and are emptied again here.
    const bool lower = m_current && providerLineSelected() && table;
    if (!lower) {
        clearLowerLists();
        enableGroups(false, false);
    } else {
        const int tableLine = selectedLine(ListTables);
        const ColourListItem *line = m_ui->tableList->Record(tableLine);
        enableGroups(true, !(line && line->disabled));
    }
    showNewEntryFields();
}

void CPageFasceProvider::fillBandList()
{
    CXListCtrl *bands = m_ui->bandList;
    bands->DeleteAllItems();
    PrefixTable *t = CurrentTable();
    const int day = SelectedDay();
    if (!t || day < 0 || day >= tariffs::kDays)
        return;
    tariffs::BandList &list = t->bands[size_t(day)];
    // The bands are numbered before the rows are made because each row carries its band's id, and
    // deleteBands() finds the records by those ids.
    tariffs::RenumberBands(list);
    int row = 0;
    for (const TimeBand *b : list) {
        bands->InsertItem(row, QString::asprintf("%02d:%02d", b->start.hour(), b->start.minute()));
        bands->SetItemText(row, 1, QString::asprintf("%02d:%02d", b->end.hour(), b->end.minute()));
        bands->SetItemText(row, 2, QString::asprintf("%.2f", b->costAtAnswer));
        bands->SetItemText(row, 3, QString::asprintf("%.2f", b->costPerMinute));
        bands->SetItemData(row, quint32(b->bandId));
        ++row;
    }
}

// ---------------------------------------------------------------- commands

bool CPageFasceProvider::OnCommand(int id)
{
    switch (id) {
    // As ever for the buttons, an empty name does nothing.
    case IDC_ADD_PROVIDER:
        if (!tariffs::NameOf(m_ui->providerName->text()).isEmpty())
            m_providerFields->ApplyAsNew();
        return true;
    case IDC_UPDATE_PROVIDER:
        // The provider highlighted takes the fields.
        if (!tariffs::NameOf(m_ui->providerName->text()).isEmpty() && m_providerFields->ShownKey().isValid())
            m_providerFields->Apply();
        return true;
    case IDC_ADD_TABLE:
        if (!tariffs::NameOf(m_ui->tableName->text()).isEmpty())
            m_tableFields->Apply();
        return true;
    case IDC_ADD_PREFIXES:
        m_prefixFields->Apply();
        return true;
    case IDC_EXCLUDE: toggleExclusion(); return true;
    case IDC_KNOWN: addKnownPrefixes(); return true;
    case IDC_ADD_BAND:
        m_bandFields->Apply();
        return true;
    case IDC_NEW: newConfiguration(); return true;
    case IDC_OPEN: openConfiguration(); return true;
    case IDC_SAVE: saveConfiguration(); return true;
    case IDC_PRINT: print(); return true;
    // Copy and paste carry no target of their own: they act on the list that was last
    // right-clicked.
    case ID_COPY: copy(); return true;
    case ID_COPY_DAY: copyBands(false); return true;
    case ID_COPY_WEEK: copyBands(true); return true;
    case ID_PASTE: paste(); return true;
    // Days count from 0 for Monday, so 0 to 4 is Monday to Friday and 5 to 6 is Saturday and
    // Sunday.
    case ID_APPLY_WORKDAYS: applyDay(0, 4); return true;
    case ID_APPLY_HOLIDAYS: applyDay(5, 6); return true;
    case ID_APPLY_WEEK: applyDay(0, 6); return true;
    case ID_EXPORT: exportProvider(); return true;
    case ID_IMPORT: importProvider(); return true;
    default: return false;
    }
}

void CPageFasceProvider::OnHelp()
{
    CUtility::ShowHelp(QStringLiteral("CalcoloTariffe.html"));
}

// The length limit matters because a longer name would be cut in the tariff file and could then
// equal another one.
QString CPageFasceProvider::uniqueProviderName(const QString &name) const
{
    return tariffs::UniqueName(
        name,
        [this](const QString &n) { return tariffs::CheckProviderName(m_providers, n) == tariffs::NameCheck::Taken; },
        TariffFile::kProviderNameLength);
}

// Tells the user about a taken name but stays silent about an empty one. Callers where an empty
// name deserves a message give it themselves before calling, as applyProvider() and addTable() do.
bool CPageFasceProvider::nameAccepted(tariffs::NameCheck check, const QString &name)
{
    switch (check) {
    case tariffs::NameCheck::Ok:
        return true;
    case tariffs::NameCheck::Empty:
        // As ever for "Inserisci": an empty name does nothing.
        return false;
    case tariffs::NameCheck::Taken:
        TariffMessages::WarnText(QStringLiteral("%1 %2").arg(quoted(name), Loc("già presente in lista!")));
        return false;
    }
    return false;
}

std::optional<QVariant> CPageFasceProvider::addTable()
{
    const QString name = tariffs::NameOf(m_ui->tableName->text());
    if (!m_current || !providerLineSelected()) {
        // Typed before the provider was left: kept until one is chosen.
        if (!name.isEmpty())
            TariffMessages::Warn("Scegliere prima un provider nella lista.");
        return std::nullopt;
    }
    if (name.isEmpty())
        TariffMessages::Warn("Il nome non può essere vuoto.");
    if (!nameAccepted(tariffs::CheckTableName(m_current, name), name))
        return std::nullopt;
    // The new table becomes the current one, so the refresh below highlights it and shows its
    // still separate lists.
    m_current->currentTable = tariffs::AddTable(m_current, name);
    setSaved(0);
    refresh();
    // Read after refresh(), which renumbers the tables and so settles the new one's id.
    return QVariant(m_current->currentTable->tableId);
}

std::optional<QVariant> CPageFasceProvider::addPrefixes()
{
    const QString text = m_ui->numbers->text();
    PrefixTable *t = CurrentTable();
    // Nothing typed counts as done and not as refused: the result holds an invalid key, whereas
    // std::nullopt would mean the text has to stay.
    if (text.isEmpty())
        return QVariant();
    if (!lowerEnabled() || !t || tariffs::IsStandardTable(t)) {
        TariffMessages::Warn("Scegliere prima una tabella di prefissi modificabile.");
        return std::nullopt;
    }
    const QString kept = text;
    for (const QString &entry : tariffs::AddTextToTable(t, text, m_ui->excludeButton->GetCheck()))
        addPrefixLine(entry, int(t->entries.size()));
    // Puts back what was typed, so the numbers are still in the field after they were added.
    m_ui->numbers->setText(kept);
    setSaved(0);
    return QVariant(text);
}

void CPageFasceProvider::toggleExclusion()
{
    PrefixTable *t = CurrentTable();
    if (!t)
        return;
    const bool exclude = m_ui->excludeButton->GetCheck();
    // The texts are gathered before anything changes, because refresh() inside the loop below
    // rebuilds the list and with it the selection.
    QStringList chosen;
    for (int line : selectedLines(ListPrefixes))
        chosen << lineEntry(ListPrefixes, line);
    for (const QString &entry : chosen) {
        const qsizetype at = t->entries.indexOf(entry);
        if (at < 0)
            continue;
        // With the button pressed "02" becomes "-02"; released, "-02" becomes "02". An entry
        // already in the wanted form keeps its text.
        if (exclude && !entry.startsWith(u'-'))
            t->entries[at] = QStringLiteral("-") + entry;
        else if (!exclude && entry.startsWith(u'-'))
            t->entries[at] = entry.mid(1);
        setSaved(0);
        refresh();
    }
}

void CPageFasceProvider::addKnownPrefixes()
{
    PrefixTable *t = CurrentTable();
    if (!t)
        return;
    CPrefissiDlg dlg(this);
    // The dialog gets a pointer to the live entries, so the table must not go away while it is
    // open. What was chosen is appended after OK.
    dlg.SetEntries(&t->entries);
    if (dlg.DoModal() != platform::IDOK || dlg.Result().isEmpty())
        return;
    const bool exclude = m_ui->excludeButton->GetCheck();
    for (const QString &name : dlg.Result()) {
        t->entries.append(exclude ? QStringLiteral("-") + name : name);
        ++t->nextEntryId;
    }
    setSaved(0);
    refresh();
}

std::optional<QVariant> CPageFasceProvider::addBand()
{
    PrefixTable *t = CurrentTable();
    const int day = SelectedDay();
    if (!lowerEnabled() || !t || day < 0 || day >= tariffs::kDays) {
        TariffMessages::Warn("Scegliere prima una tabella di prefissi.");
        return std::nullopt;
    }
    // Rebuilt from hours and minutes to drop any seconds, so that bands are compared and stored in
    // whole minutes.
    const QTime start(m_ui->startTime->time().hour(), m_ui->startTime->time().minute());
    const QTime end(m_ui->endTime->time().hour(), m_ui->endTime->time().minute());
    switch (tariffs::CheckBand(t->bands[size_t(day)], start, end)) {
    case tariffs::BandCheck::EndBeforeStart:
        TariffMessages::Warn("ATTENZIONE: L'orario di fine fascia non può essere minore dell'orario di inizio fascia");
        return std::nullopt;
    case tariffs::BandCheck::Overlap:
        TariffMessages::Warn("La fascia oraria inserita si sovrappone a quelle esistenti!");
        return std::nullopt;
    case tariffs::BandCheck::Ok:
        break;
    }
    // Created only after the checks have passed, so a refused band leaves nothing to free.
    // InsertBand() puts it into the table's list, from where deleteBands() later deletes it.
    auto *band = new TimeBand;
    band->start = start;
    band->end = end;
    band->costPerMinute = costOf(IDC_PER_MINUTE);
    band->costAtAnswer = costOf(IDC_AT_ANSWER);
    tariffs::InsertBand(t, day, band);
    refresh();
    setSaved(0);
    // refresh() has renumbered the day's bands by now, so this is the id the new row carries.
    return QVariant(band->bandId);
}

void CPageFasceProvider::deleteBands()
{
    PrefixTable *t = CurrentTable();
    const int day = SelectedDay();
    if (!t || day < 0 || day >= tariffs::kDays)
        return;
    CXListCtrl *bands = m_ui->bandList;
    // Ids are collected instead of rows, and before the question is asked, so the deletion below
    // does not depend on the list on screen.
    QList<quint32> numbers;
    for (int row = 0; row < bands->topLevelItemCount(); ++row)
        if (bands->topLevelItem(row)->isSelected())
            numbers << bands->GetItemData(row);
    if (numbers.isEmpty())
        return;
    if (TariffMessages::Ask(Loc("Cancello le fasce selezionate"), kAskDelete) != platform::IDYES)
        return;
    // The ids stay as they are during the loop, since renumbering waits for refresh(). Rows 1 and
    // 2 can thus be removed one after the other without the second id shifting.
    tariffs::BandList &list = t->bands[size_t(day)];
    for (quint32 number : numbers) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (quint32(list[i]->bandId) == number) {
                // Taking the band out moves the later ones down, so the search ends here and
                // starts afresh for the next id.
                delete list.takeAt(i);
                break;
            }
        }
        setSaved(0);
    }
    refresh();
}

// Drops the whole configuration, and returns false with the data untouched if the user cancels or
// the save does not happen. asked means that the caller has already settled typed work, so the
// question is not put twice.
bool CPageFasceProvider::newConfiguration(bool asked)
{
    if (!asked && !mayRunFileCommand(true))
        return false;
    if (saved == 0 && !m_providers.isEmpty()) {
        const int answer = TariffMessages::Ask(Loc("Vuoi salvare le modifiche alla configurazione?"),
                                               platform::MB_YESNOCANCEL);
        if (answer == platform::IDCANCEL)
            return false;
        // A save that did not happen keeps the data too.
        if (answer == platform::IDYES && !saveConfiguration())
            return false;
    }
    // The lists are emptied before the records are freed, and m_current is nulled right after,
    // because refresh() and showProvider() read through it. The fields are shown anew only when no
    // pointer to an old provider is left.
    clearLowerLists();
    {
        const platform::EntryFields::Refill refill(*m_providerFields);
        const QSignalBlocker block(m_ui->providerList);
        m_ui->providerList->clear();
    }
    tariffs::FreeProviders(m_providers);
    m_current = nullptr;
    // Typed work was asked about before: no field of the providers before stays to be
    // taken for a new one.
    m_ui->providerName->clear();
    m_ui->providerPrefix->clear();
    showProviderEntry(QVariant());
    for (platform::EntryFields *f : {m_tableFields.get(), m_prefixFields.get(), m_bandFields.get()})
        f->ShowCurrent();
    enableGroups(false, false);
    // Comes last, so that nothing done while the page was being emptied leaves the unsaved mark
    // behind.
    setSaved(1);
    return true;
}

void CPageFasceProvider::openConfiguration()
{
    if (!mayRunFileCommand(true))
        return;
    const QString path = tariffs::ChooseTariffFile(false, this);
    if (path.isEmpty())
        return;
    // Read first: a file that cannot be used leaves the page as it was.
    tariffs::ProviderList read;
    QString prefix;
    int flag = 0;
    // Returns the number for the next new provider, or -1 when the file could not be used.
    const int next = ReadTariffFile(this, path, &prefix, &flag, &read);
    if (next == -1)
        return;
    if (!newConfiguration(true)) {
        // Until the page takes them over, the records read belong to this function, so a cancelled
        // question has to free them here.
        tariffs::FreeProviders(read);
        return;
    }
    // Hands over the pointers, not copies: from here on the page owns the records and read must
    // not be freed. newConfiguration() has already freed the former ones.
    m_providers = read;
    nextProvider = next;
    m_current = m_providers.isEmpty() ? nullptr : m_providers.first();
    fillProviderList();
    refresh();
}

bool CPageFasceProvider::saveConfiguration()
{
    // Typed work is settled first, so that it is either part of what is written or the save is
    // called off.
    if (!mayRunFileCommand(false))
        return false;
    const QString path = tariffs::ChooseTariffFile(true, this);
    if (path.isEmpty())
        return false;
    // Anything but 1 is a failed write. The data then stays marked unsaved, and newConfiguration()
    // sees false and keeps it.
    if (WriteTariffFile(path, m_districtPrefix, 1, m_providers) != 1)
        return false;
    setSaved(1);
    return true;
}

void CPageFasceProvider::print()
{
    if (!mayRunFileCommand(false) || m_providers.isEmpty())
        return;
    std::unique_ptr<QPrinter> printer = TariffPrint::DefaultPrinter();
    if (!printer) {
        TariffMessages::WarnText(platform::CannotPrintText());
        return;
    }
    TariffPrint::Print(m_providers, m_dayNames, *printer);
}

void CPageFasceProvider::exportProvider()
{
    if (!mayRunFileCommand(false))
        return;
    // The line is looked up after the typed work is settled, because applying it can refill the
    // list or rename the provider.
    const int line = selectedLine(ListProviders);
    const ProviderRecord *p = tariffs::ProviderByNumber(m_providers, int(m_ui->providerList->GetItemObject(line)));
    if (line < 0 || !p)
        return;
    const QString path = askCsvPath(this, true, m_ui->providerList->Record(line)->text);
    if (path.isEmpty())
        return;
    TariffMessages::TellSaved(ProviderCsv::Save(path, *p), path);
}

void CPageFasceProvider::importProvider()
{
    const QString path = askCsvPath(this, false);
    if (path.isEmpty())
        return;
    QByteArray data;
    platform::FileError error;
    switch (platform::readRegularFile(path, ProviderCsv::kMaxFileSize, data, &error)) {
    case platform::FileRead::Ok:
        break;
    case platform::FileRead::NotAFile:
        TariffMessages::Warn("Tipo di file errato");
        return;
    case platform::FileRead::TooLarge:
        TariffMessages::Warn("Il file è troppo grande.");
        return;
    case platform::FileRead::CannotOpen:
        TariffMessages::WarnText(platform::CannotReadText(path, error));
        return;
    }
    // The import gets the next free number and a test for names already taken. With any status but
    // Imported nothing is added to the page.
    const ProviderCsv::ImportResult r = ProviderCsv::Import(
        data, nextProvider,
        [this](const QString &n) { return tariffs::CheckProviderName(m_providers, n) == tariffs::NameCheck::Taken; },
        m_providers);
    if (r.status != ProviderCsv::ImportStatus::Imported) {
        TariffMessages::WarnText(r.error);
        return;
    }
    // The page takes over the records. nextProvider moves on by one for each: from 5, three
    // imported providers leave it at 8. The providers already there are kept.
    for (ProviderRecord *p : r.providers) {
        m_providers.append(p);
        ++nextProvider;
    }
    setSaved(0);
    fillProviderList();
    refresh();
    if (!r.notice.isEmpty())
        TariffMessages::Inform(r.notice);
}

// ---------------------------------------------------------------- notices

void CPageFasceProvider::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    // lparam holds the id of the list that sent the notice; wparam holds the key for a key press
    // and the line for a selection.
    const int source = int(lparam);
    switch (message) {
    case CColourListBox::WM_CLB_KEYDOWN: onKeyDown(source, int(wparam)); break;
    case CColourListBox::WM_CLB_SELCHANGE:
        // The provider list's highlight is followed by its fields (setupEntryFields).
        if (source == ListTables)
            onTableSelection(int(wparam));
        break;
    case CColourListBox::WM_CLB_RBUTTONDOWN: onRightClick(source); break;
    case CColourListBox::WM_CLB_CLICKOUTSIDE:
        break;
    case CColourListBox::WM_CLB_EDITEND: onRename(source); break;
    default: PropertyPage::OnAppMessage(message, wparam, lparam); break;
    }
}

// The band list is a tree list and sends none of the notices OnAppMessage() handles, so its Delete
// key is caught here. In the other three lists the key arrives as WM_CLB_KEYDOWN.
bool CPageFasceProvider::PreTranslateMessage(QKeyEvent *event)
{
    // The band list's key-down notice: Delete removes the selected bands.
    if (event->key() == Qt::Key_Delete && m_ui->bandList->hasFocus()) {
        deleteBands();
        return true;
    }
    return PropertyPage::PreTranslateMessage(event);
}

void CPageFasceProvider::onTableSelection(int line)
{
    if (m_current) {
        PrefixTable *clicked = tariffs::TableByNumber(m_current, int(m_ui->tableList->GetItemObject(line)));
        PrefixTable *current = m_current->currentTable;
        if (!clicked)
            return;
        // Excluding a table adds it to the current one (a standard table's entries stay as they are).
        if (m_ui->excludeButton->GetCheck() && current && !tariffs::IsStandardTable(current)) {
            // Clicking table "Estero" with the exclusion button pressed adds "-Estero" to the
            // current table, unless it is already there.
            const QString entry = QStringLiteral("-") + m_ui->tableList->Record(line)->text;
            if (!current->entries.contains(entry)) {
                current->entries.append(entry);
                ++current->nextEntryId;
                addPrefixLine(entry, int(current->entries.size()));
            }
            setSaved(0);
            // The click has moved the highlight, but it was meant as an edit of the current table.
            // The highlight goes back to it, with signals off so that this is not taken for
            // another click.
            const QSignalBlocker block(m_ui->tableList);
            m_ui->tableList->setCurrentRow(int(m_current->tables.indexOf(current)));
            return;
        }
        // A band typed for the table shown: asked about before another is shown.
        if (clicked != current && !m_bandFields->MayChangeOwner()) {
            // The user chose to stay: the list has already moved, so its highlight is put back on
            // the table still shown.
            const QSignalBlocker block(m_ui->tableList);
            m_ui->tableList->setCurrentRow(int(m_current->tables.indexOf(current)));
            return;
        }
        m_current->currentTable = clicked;
        setSaved(0);
        refresh();
    }
}

void CPageFasceProvider::onKeyDown(int source, int key)
{
    if (key != kDeleteKey)
        return;
    if (source == ListProviders) {
        const int line = selectedLine(ListProviders);
        ProviderRecord *p = tariffs::ProviderByNumber(m_providers, int(m_ui->providerList->GetItemObject(line)));
        if (line < 0 || !p)
            return;
        const QString text = QStringLiteral("%1 %2 %3").arg(Loc("Cancello il provider"), quoted(p->name),
                                                            Loc("con tutti i suoi dati"));
        if (TariffMessages::Ask(text, kAskDelete) != platform::IDYES)
            return;
        // The record leaves the list and m_current is set to another one before the line is
        // deleted, so nothing set off by the changing list can reach the freed provider.
        m_providers.removeOne(p);
        delete p;
        m_current = m_providers.isEmpty() ? nullptr : m_providers.first();
        {
            const platform::EntryFields::Refill refill(*m_providerFields);
            m_ui->providerList->DeleteItem(line);
        }
        // A band typed for the provider deleted goes with its data.
        m_bandFields->ShowCurrent();
        setSaved(0);
        // The provider that becomes current is the one the fields show.
        showProviderEntry(m_current ? QVariant(m_current->number) : QVariant());
    } else if (source == ListTables && m_current) {
        const int line = selectedLine(ListTables);
        PrefixTable *t = tariffs::TableByNumber(m_current, int(m_ui->tableList->GetItemObject(line)));
        if (line < 0 || !t)
            return;
        if (tariffs::IsStandardTable(t)) {
            TariffMessages::WarnText(QStringLiteral("%1 %2").arg(Loc("Non è possibile cancellare"), quoted(t->name)));
            return;
        }
        const QString text = QStringLiteral("%1 %2 %3").arg(Loc("Cancello la tabella prefissi"), quoted(t->name),
                                                            Loc("con tutti i suoi dati"));
        if (TariffMessages::Ask(text, kAskDelete) != platform::IDYES)
            return;
        m_current->tables.removeOne(t);
        // Nulled before the delete below: removing the line can change the highlight, and
        // onTableSelection() reads this pointer.
        if (m_current->currentTable == t)
            m_current->currentTable = nullptr;
        delete t;
        m_ui->tableList->DeleteItem(line);
        m_current->currentTable = m_current->tables.isEmpty() ? nullptr : m_current->tables.first();
        refresh();
        setSaved(0);
    } else if (source == ListPrefixes) {
        PrefixTable *t = CurrentTable();
        const QList<int> lines = selectedLines(ListPrefixes);
        if (!t || t->entries.isEmpty() || lines.isEmpty())
            return;
        if (TariffMessages::Ask(Loc("Cancello i prefissi selezionati"), kAskDelete) != platform::IDYES)
            return;
        // Each line removes one entry with the same text, sign included. The list is not rebuilt
        // until afterwards, so the line numbers stay good for the whole loop.
        for (int line : lines)
            t->entries.removeOne(lineEntry(ListPrefixes, line));
        setSaved(0);
        refresh();
    }
}

void CPageFasceProvider::onRename(int source)
{
    CColourListBox *l = list(source);
    if (!l)
        return;
    const int line = l->EditedIndex();
    const ColourListItem *r = l->Record(line);
    // An edit that ends with the text it began with is no change, so the data is not marked
    // unsaved.
    if (!r || r->text == l->EditStartText())
        return;
    if (source == ListProviders) {
        ProviderRecord *p = tariffs::ProviderByNumber(m_providers, int(r->object));
        if (!p)
            return;
        // A name the rule refuses: the line shows the name kept.
        const QString name = tariffs::NameOf(r->text);
        const bool accepted = nameAccepted(tariffs::CheckProviderName(m_providers, name, p), name);
        if (accepted)
            p->name = name;
        // The line shows the name kept, without the blanks around a new one.
        if (!accepted || name != r->text)
            fillProviderList();
        // fillProviderList() may have rebuilt the list, and r points into it: from here on only p
        // and name are used.
        if (!accepted)
            return;
        m_current = p;
        // Fields typed meanwhile stay; otherwise they show the new name.
        if (!m_providerFields->HoldsTyped())
            showProviderEntry(QVariant(p->number));
    } else if (source == ListTables && m_current) {
        PrefixTable *t = tariffs::TableByNumber(m_current, int(r->object));
        if (!t)
            return;
        // r->text is read before refresh(), which discards the line that r points to. After a
        // refusal the rebuild shows the name the table kept.
        if (!nameAccepted(tariffs::RenameTable(m_current, t, r->text), r->text)) {
            refresh();
            return;
        }
        m_current->currentTable = t;
        refresh();
    } else if (source == ListPrefixes) {
        PrefixTable *t = CurrentTable();
        if (!t)
            return;
        const QString lead = isRedLine(r) ? QStringLiteral("-") : QString();
        // The line shows no '-', so it is added back for an excluded one: red "02" is searched for
        // as "-02".
        const qsizetype at = t->entries.indexOf(lead + l->EditStartText());
        if (at < 0)
            return;
        // A line renamed to one the table holds already, or to nothing: refused as
        // the import refuses such a table, the line shows what it held.
        const QString entry = lead + r->text.trimmed();
        // Finding the entry itself is no clash, which lets "02 " be trimmed to "02". Since the
        // sign is part of the text, renaming red "02" to "03" clashes with "-03" but not with
        // "03".
        const qsizetype other = t->entries.indexOf(entry);
        if (r->text.trimmed().isEmpty() || (other >= 0 && other != at)) {
            if (!r->text.trimmed().isEmpty())
                TariffMessages::WarnText(
                    QStringLiteral("%1 %2").arg(quoted(r->text.trimmed()), Loc("già presente in lista!")));
            refresh();
            return;
        }
        t->entries[at] = entry;
    }
    // Reached only by an accepted change; the refusals above return before it.
    setSaved(0);
}

// ---------------------------------------------------------------- menus and clipboard

void CPageFasceProvider::runMenu(QMenu &menu, const QPoint &globalPos)
{
    QAction *chosen = menuRunner().Get() ? menuRunner().Get()(&menu, globalPos) : menu.exec(globalPos);
    // A dismissed menu gives null, and an action without an id is ignored as well.
    if (chosen && platform::ControlId(chosen))
        SendCommand(platform::ControlId(chosen));
}

void CPageFasceProvider::onRightClick(int source)
{
    CColourListBox *l = list(source);
    if (!l)
        return;
    // The list's id is stored as the menu source, so ListProviders, ListTables and ListPrefixes
    // must keep the values of FromProviders, FromTables and FromPrefixes, which copy() and paste()
    // test.
    m_menuSource = source;
    const bool lineSelected = selectedLine(source) >= 0;
    QMenu menu(this);
    if (lineSelected)
        menu.setDefaultAction(addItem(menu, ID_COPY, "Copia", TariffIcons::Copy));
    // Paste is offered only where the clipboard holds the same kind of thing as the list, since
    // each kind has its own store.
    const bool canPaste = (source == ListProviders && m_clipProvider) || (source == ListTables && m_clipTable)
                          || (source == ListPrefixes && !m_clipPrefixes.isEmpty());
    if (canPaste)
        addItem(menu, ID_PASTE, "Incolla", TariffIcons::Paste);
    if (source == ListProviders) {
        if (lineSelected) {
            QAction *exp = menu.addAction(QIcon(TariffIcons::Icon(TariffIcons::Export)),
                                          QStringLiteral("%1 %2").arg(Loc("Esporta"), l->Record(selectedLine(source))->text));
            platform::SetControlId(exp, ID_EXPORT);
        }
        addItem(menu, ID_IMPORT, "Importa", TariffIcons::Import);
    }
    // A click beside the lines with nothing to paste leaves the table and prefix menus empty, and
    // then none is shown.
    if (menu.actions().isEmpty())
        return;
    runMenu(menu, l->viewport()->mapToGlobal(l->RightClickPoint()));
}

void CPageFasceProvider::onBandsRightClick(const QPoint &pos)
{
    m_menuSource = FromBands;
    QMenu menu(this);
    QMenu *copyMenu = menu.addMenu(QIcon(TariffIcons::Icon(TariffIcons::Copy)), Loc("Copia"));
    addItem(*copyMenu, ID_COPY_DAY, "Giornata", TariffIcons::Day);
    addItem(*copyMenu, ID_COPY_WEEK, "Settimana", TariffIcons::Week);
    menu.setDefaultAction(copyMenu->menuAction());
    // 1 means that a single day was copied, 2 a whole week; with any other value there is nothing
    // to paste.
    if (m_bandKind == 1 || m_bandKind == 2)
        addItem(menu, ID_PASTE, "Incolla", TariffIcons::Paste);
    addItem(menu, ID_APPLY_WORKDAYS, "Applica su tutti i feriali", TariffIcons::Apply);
    addItem(menu, ID_APPLY_HOLIDAYS, "Applica su tutti i festivi", TariffIcons::Apply);
    addItem(menu, ID_APPLY_WEEK, "Applica a tutta la settimana", TariffIcons::Apply);
    runMenu(menu, m_ui->bandList->viewport()->mapToGlobal(pos));
}

void CPageFasceProvider::copy()
{
    if (m_menuSource == FromProviders && m_current) {
        // A clone is kept, so editing or deleting the provider afterwards does not change what a
        // paste gives.
        m_clipProvider.reset(tariffs::CloneProvider(*m_current));
    } else if (m_menuSource == FromTables && CurrentTable()) {
        m_clipTable.reset(tariffs::CloneTable(*CurrentTable()));
    } else if (m_menuSource == FromPrefixes) {
        // Excluded lines keep their '-', so a paste gives exclusions back.
        QString text;
        // Each entry is followed by a comma, giving text such as "02,-03," that paste() hands to
        // the same parser as typed numbers. With no line selected the text is empty, and Paste is
        // no longer offered.
        for (int line : selectedLines(ListPrefixes))
            text += lineEntry(ListPrefixes, line) + u',';
        m_clipPrefixes = text;
    }
}

void CPageFasceProvider::copyBands(bool week)
{
    PrefixTable *t = CurrentTable();
    const int day = SelectedDay();
    if (!t || (!week && (day < 0 || day >= tariffs::kDays)))
        return;
    // The bands copied before are owned here and have to be freed before the new ones come in.
    for (auto &list : m_clipBands) {
        qDeleteAll(list);
        list.clear();
    }
    if (week) {
        m_bandKind = 2;
        for (int d = 0; d < tariffs::kDays; ++d)
            tariffs::CopyBands(t->bands[size_t(d)], m_clipBands[size_t(d)]);
    } else {
        m_bandKind = 1;
        // A single day goes into slot 0, whichever day it was, and paste() reads it from there. A
        // week fills the slot of each day.
        tariffs::CopyBands(t->bands[size_t(day)], m_clipBands[0]);
    }
}

void CPageFasceProvider::paste()
{
    switch (m_menuSource) {
    case FromProviders: {
        if (!m_clipProvider)
            return;
        const int line = selectedLine(ListProviders);
        // With no line highlighted the paste adds a new provider under its own number and a free
        // name. With one highlighted it overwrites the current provider, which keeps its name and
        // number.
        if (line < 0) {
            ProviderRecord *copy = tariffs::CloneProvider(*m_clipProvider);
            copy->number = nextProvider++;
            copy->name = uniqueProviderName(m_clipProvider->name);
            m_providers.append(copy);
            fillProviderList();
        } else if (m_current) {
            ProviderRecord *copy = tariffs::CloneProvider(*m_clipProvider);
            qDeleteAll(m_current->tables);
            m_current->tables = copy->tables;
            // The current provider has just taken over these table pointers. The copy's list is
            // emptied before the copy is deleted, so that the tables do not go with it.
            copy->tables.clear();
            m_current->accessPrefix = copy->accessPrefix;
            m_current->nextTableId = copy->nextTableId;
            // The old table is deleted, so the pointer cannot stay; refresh() then picks the first
            // of the pasted ones.
            m_current->currentTable = nullptr;
            delete copy;
        }
        setSaved(0);
        // The pasted access prefix is shown unless the fields hold typed work.
        if (line >= 0 && m_current && !m_providerFields->HoldsTyped())
            showProviderEntry(QVariant(m_current->number));
        else
            refresh();
        break;
    }
    case FromTables: {
        if (!m_clipTable || !m_current)
            return;
        const int line = selectedLine(ListTables);
        if (line < 0) {
            PrefixTable *copy = tariffs::CloneTable(*m_clipTable);
            copy->tableId = m_current->nextTableId++;
            // A copy added after the provider's tables is one of its own, whatever its name.
            copy->standard = false;
            copy->name = tariffs::UniqueName(
                m_clipTable->name,
                [this](const QString &n) { return tariffs::CheckTableName(m_current, n) == tariffs::NameCheck::Taken; },
                TariffFile::kTableNameLength);
            m_current->tables.append(copy);
        } else if (PrefixTable *t = CurrentTable()) {
            // The highlighted table takes over the entries and the bands of seven days, but keeps
            // its own name and id.
            t->entries = m_clipTable->entries;
            for (int d = 0; d < tariffs::kDays; ++d)
                tariffs::CopyBands(m_clipTable->bands[size_t(d)], t->bands[size_t(d)]);
        }
        setSaved(0);
        refresh();
        break;
    }
    case FromPrefixes:
        if (m_clipPrefixes.isEmpty() || !CurrentTable())
            return;
        // False because the copied text already has a '-' on its exclusions; the state of the
        // exclusion button plays no part in a paste.
        tariffs::AddTextToTable(CurrentTable(), m_clipPrefixes, false);
        setSaved(0);
        refresh();
        break;
    case FromBands: {
        PrefixTable *t = CurrentTable();
        const int day = SelectedDay();
        if (!t)
            return;
        // A copied week goes back day by day and ignores the tab on view. A copied day goes to the
        // tab on view, so Monday's bands can be pasted on Thursday.
        if (m_bandKind == 2) {
            for (int d = 0; d < tariffs::kDays; ++d)
                tariffs::CopyBands(m_clipBands[size_t(d)], t->bands[size_t(d)]);
        } else if (m_bandKind == 1 && day >= 0 && day < tariffs::kDays) {
            tariffs::CopyBands(m_clipBands[0], t->bands[size_t(day)]);
        } else {
            // Nothing was copied or no day is shown: leaves before the data is marked unsaved.
            return;
        }
        setSaved(0);
        refresh();
        break;
    }
    default:
        break;
    }
}

void CPageFasceProvider::applyDay(int first, int last)
{
    PrefixTable *t = CurrentTable();
    const int day = SelectedDay();
    if (!t || day < 0 || day >= tariffs::kDays)
        return;
    // The day on view is the source and first to last are the targets. With Wednesday shown, 0 and
    // 4 spread its bands over Monday to Friday.
    tariffs::ApplyDay(t, day, first, last);
    refresh();
    setSaved(0);
}

} // namespace net
