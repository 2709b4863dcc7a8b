/*
 * Runs the page on which providers and their time bands are edited. What is typed waits in two
 * EntryFields objects, one for a provider's name, prefix and colour, one for a band's times and
 * cost. The insert and update buttons apply them, which leads back through callbacks to
 * writeProvider and insertBand; these check with LcrRules and write to m_doc. The lists are a view
 * of that record: refresh rebuilds them from it, and LcrChanges is told of the change. Current
 * provider, day type and category, also kept in the record, choose the bands shown.
 */
#include "lcr/windows/DialConfig.h"
#include "lcr/LccFile.h"

#include "platform/widgets/ColourListBox.h"
#include "platform/widgets/CommandText.h"
#include "platform/widgets/ListCtrls.h"
#include "lcr/LcrHelp.h"
#include "lcr/LcrIniFile.h"
#include "lcr/ProviderRules.h"
#include "lcr/windows/LcrIcons.h"
#include "lcr/windows/Veldmark2LCRDlg.h"
#include "lcr/windows/EventHook.h"
#include "settings/Utility.h"
#include "platform/core/Locale.h"
#include "platform/ui/ColourButton.h"
#include "platform/ui/LocaleUi.h"
#include "ui_CDialConfig.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTimeEdit>
#include <optional>

namespace lcr {

namespace {
// Key codes from the provider list are Windows virtual keys, where Delete is 0x2E; the band list
// works with Qt::Key_Delete instead.
constexpr int kDeleteKey = 0x2E;

// Indexed by the record's category and day type numbers, so the order must stay the record's. The
// Italian texts double as the keys for translation and go through Loc when shown.
const char *const kCategoryTexts[kLcrCategories] = {"LOCALI", "NAZIONALI", "INTERNAZIONALI", "CELLULARI"};
const char *const kDayTexts[kLcrDayTypes] = {"Feriali", "Sabato", "Domenica"};
const char *const kColumns[3] = {"Dalle ore", "Alle ore", "Costo"};

QColor toQColor(const LcrColour &c)
{
    return QColor(c.red, c.green, c.blue);
}

LcrColour fromQColor(const QColor &c)
{
    return {quint8(c.red()), quint8(c.green()), quint8(c.blue())};
}

// The page's questions about what its fields hold typed.
platform::EntryFields::Texts providerTexts()
{
    platform::EntryFields::Texts texts = platform::EntryFields::ItalianTexts();
    texts.title = QStringLiteral("Configurazione");
    texts.move = QStringLiteral(
        "I dati del provider %1 scritti nella pagina Configurazione non sono stati aggiornati. Aggiornarlo prima "
        "di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: restano da inserire o "
        "aggiornare.)");
    texts.moveNew = QStringLiteral(
        "I dati del nuovo provider scritti nella pagina Configurazione non sono stati inseriti. Inserirlo prima "
        "di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: restano da inserire.)");
    texts.beforeWrite = QStringLiteral(
        "I dati del provider %1 scritti nella pagina Configurazione non sono stati inseriti né aggiornati. "
        "Inserirli o aggiornarli prima? (No: si prosegue senza, restano da inserire o aggiornare. Annulla: non si "
        "prosegue.)");
    texts.beforeReplace = QStringLiteral(
        "I dati del provider %1 scritti nella pagina Configurazione non sono stati inseriti né aggiornati. "
        "Inserirli o aggiornarli prima? (No: i dati scritti vanno persi. Annulla: non si prosegue.)");
    return texts;
}

// The questions about a band typed and not inserted; %1 names where it goes.
platform::EntryFields::Texts bandTexts()
{
    // Starts from the provider page's texts, so the title and the questions not replaced here stay
    // the same for both.
    platform::EntryFields::Texts texts = providerTexts();
    texts.ownerMove = QStringLiteral(
        "La fascia oraria scritta per %1 nella pagina Configurazione non è stata inserita. Inserirla prima di "
        "passare ad altro? (No: va persa. Annulla: resta da inserire.)");
    texts.beforeWrite = QStringLiteral(
        "La fascia oraria scritta per %1 nella pagina Configurazione non è stata inserita. Inserirla prima? (No: "
        "si prosegue senza, resta da inserire. Annulla: non si prosegue.)");
    texts.beforeReplace = QStringLiteral(
        "La fascia oraria scritta per %1 nella pagina Configurazione non è stata inserita. Inserirla prima? (No: "
        "va persa. Annulla: non si prosegue.)");
    return texts;
}

// Keeps hour and minute as picked; rounding to the half hour is left to LcrRules.
qint32 pickerTime(const QTimeEdit *picker)
{
    const QTime t = picker->time();
    return LcrTime::Make(t.hour(), t.minute());
}
} // namespace

CDialConfig::CDialConfig(CLcrDocument &doc, QWidget *parent)
    : PropertyPage(parent), m_doc(doc), m_ui(std::make_unique<Ui::CDialConfig>())
{
    m_ui->setupUi(this);
    connect(m_ui->dayTypes, &QTabBar::currentChanged, this, [this](int index) { OnDayTypeChanged(index); });
    // Delete in the band list is caught here, while the provider list reports its own keys through
    // OnAppMessage. Other events return false and go on to the list.
    new EventHook(m_ui->bands, [this](QEvent *event) {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Delete)
            return false;
        OnBandListKeyDown(Qt::Key_Delete);
        return true;
    });
    // The band list's menu opens on the context-menu event: a right click wherever it
    // lands (also the one that closes a menu still open, whose release never reaches
    // the list) and the keyboard's menu key.
    m_ui->bands->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->bands, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { OnBandListRightClick(at); });
}

CDialConfig::~CDialConfig() = default;

CColourListBox *CDialConfig::ProviderList() const { return m_ui->providers; }
CColourListBox *CDialConfig::CategoryList() const { return m_ui->categories; }
CRightClickListCtrl *CDialConfig::BandList() const { return m_ui->bands; }
QTabBar *CDialConfig::DayTypeTabs() const { return m_ui->dayTypes; }
QTimeEdit *CDialConfig::StartPicker() const { return m_ui->start; }
QTimeEdit *CDialConfig::EndPicker() const { return m_ui->end; }
platform::ColourButton *CDialConfig::ColourPicker() const { return m_ui->colour; }

// The controls get their limits, masks and columns before the two EntryFields are made over them.
// Filling the lists from the record comes last.
bool CDialConfig::OnInitDialog()
{
    platform::LocaleUi::TranslateWindow(this);
    PropertyPage::OnInitDialog();
    m_ui->providers->SetOwnerPage(this, ModeProviders);
    m_ui->categories->SetOwnerPage(this, ModeCategories);
    FillCategoryList();
    m_ui->categories->setCurrentRow(m_doc.currentCategory);
    m_ui->colour->SetColour(toQColor(m_doc.colours[m_doc.currentProvider]));
    // One digit before and four after the decimal separator, behind two fixed
    // spaces; positions not typed read as '0'.
    m_ui->cost->setInputMask(QStringLiteral("  0") + QLocale().decimalPoint() + QStringLiteral("0000;0"));
    m_ui->prefix->setMaxLength(5);
    // The .lcc file keeps the name in a fixed field, in Windows-1252.
    m_ui->name->setMaxLength(LccFile::kNameSize);
    controls::KeepCp1252Text(m_ui->name);
    // The exchange dials the prefix: digits only, typed or pasted.
    m_ui->prefix->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), m_ui->prefix));
    FillDayTypeTabs();
    CUtility::SetTimePickerFormat(m_ui->start);
    CUtility::SetTimePickerFormat(m_ui->end);
    m_ui->bands->setRootIsDecorated(false);
    m_ui->bands->setSelectionMode(QAbstractItemView::SingleSelection);
    m_ui->bands->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_ui->bands->setAllColumnsShowFocus(true);
    m_ui->bands->header()->setSectionResizeMode(QHeaderView::Stretch);
    setBandColumns();

    const platform::EntryFields::Texts texts = providerTexts();
    // The slot each line stands for; the record keeps it across refills.
    platform::EntryFields::Member provider;
    // A value outside the slots becomes an invalid key, which show, apply and name below all read
    // as a provider not stored yet.
    provider.key = [this](int row) {
        const quintptr slot = m_ui->providers->GetItemObject(row);
        return slot < kLcrProviders ? QVariant(int(slot)) : QVariant();
    };
    // Showing a provider also makes it the record's current one, so the bands listed and edited
    // from then on are its own. This has to happen before refresh, which opens the band editor
    // only if the slot it gets equals currentProvider. For a new provider refresh gets -1: no row
    // is highlighted and the band editor is closed.
    provider.show = [this](const QVariant &key) {
        const int slot = key.isValid() ? key.toInt() : -1;
        if (slot >= 0 && slot < kLcrProviders && m_doc.providers[slot].InUse()) {
            m_doc.currentProvider = quint8(slot);
            m_ui->colour->SetColour(toQColor(m_doc.colours[slot]));
            m_ui->name->setText(m_doc.providers[slot].name);
            m_ui->prefix->setText(m_doc.providers[slot].prefix);
        } else {
            // A new provider is typed; the colour stays for it.
            m_ui->name->clear();
            m_ui->prefix->clear();
        }
        refresh(slot);
    };
    // Hands the typed data to writeProvider, with -1 for a provider that has no slot yet. The slot
    // it ends up in becomes the key; no value at all means that the data was refused.
    provider.apply = [this](const QVariant &key) -> std::optional<QVariant> {
        const int slot = writeProvider(key.isValid() ? key.toInt() : -1);
        return slot < 0 ? std::nullopt : std::optional<QVariant>(slot);
    };
    provider.name = [this](const QVariant &key) {
        if (key.isValid())
            return m_doc.providers[key.toInt()].name.trimmed();
        // A new one by what is typed for it.
        const QString typed = m_ui->name->text().trimmed();
        return QStringLiteral("\"%1\"").arg(typed.isEmpty() ? m_ui->prefix->text() : typed);
    };
    provider.typedName = [this] { return m_ui->name->text().trimmed(); };
    m_providerFields = std::make_unique<platform::EntryFields>(
        m_ui->providers, QList<QWidget *>{m_ui->name, m_ui->prefix, m_ui->colour}, provider);
    m_providerFields->SetTexts(texts);
    // A band typed belongs to the provider shown: asked about before another is.
    m_providerFields->SetBeforeMove([this] { return m_bandFields->MayChangeOwner(); });

    // The band fields type a band to add to the list shown (the provider's, for a day
    // type and a category); the band list's highlight leaves them be. A band dropped
    // leaves them as they open.
    platform::EntryFields::Member band;
    band.key = [](int row) { return QVariant(row); };
    // The key is ignored because the fields do not follow the list's rows. Both pickers at 00:00
    // stand for the whole day if inserted as they are, since the end is then counted as 1440.
    band.show = [this](const QVariant &) {
        m_ui->start->setTime(QTime(0, 0));
        m_ui->end->setTime(QTime(0, 0));
        m_ui->cost->clear();
    };
    // A band that went in returns an optional holding an empty QVariant, as the fields have no
    // stored band to go on with. That differs from nullopt, which means refused.
    band.apply = [this](const QVariant &) -> std::optional<QVariant> {
        return insertBand() ? std::optional<QVariant>(QVariant()) : std::nullopt;
    };
    // Day type 1 and category 3 of a provider called Tim give "Tim (Sabato, CELLULARI)", before
    // translation. The bounds keep an odd value in the record from reading past the text tables.
    band.name = [this](const QVariant &) {
        const LcrProvider &p = m_doc.providers[m_doc.currentProvider];
        const QString name = p.name.trimmed().isEmpty() ? p.prefix : p.name.trimmed();
        const int day = qBound(0, int(m_doc.currentDayType), kLcrDayTypes - 1);
        const int category = qBound(0, int(m_doc.currentCategory), kLcrCategories - 1);
        return QStringLiteral("%1 (%2, %3)").arg(name, Loc(kDayTexts[day]), Loc(kCategoryTexts[category]));
    };
    m_bandFields =
        std::make_unique<platform::EntryFields>(m_ui->bands, QList<QWidget *>{m_ui->start, m_ui->end, m_ui->cost}, band,
                                                platform::EntryFields::Follow::NewEntry);
    m_bandFields->SetTexts(bandTexts());
    // What is typed there is work the window's title and close account for.
    m_providerFields->OnWorkChanged([](bool) { LcrChanges().Tell(); });
    m_bandFields->OnWorkChanged([](bool) { LcrChanges().Tell(); });

    // The rows have to be there, with the current provider highlighted, before ShowCurrent looks
    // up which provider the fields stand for.
    refresh(m_doc.currentProvider);
    m_providerFields->ShowCurrent();
    m_bandFields->ShowCurrent();
    return true;
}

void CDialConfig::setBandColumns()
{
    // Three columns of a third of the list each, titled in the current language.
    QStringList titles;
    for (const char *c : kColumns)
        titles << Loc(c);
    m_ui->bands->setColumnCount(3);
    m_ui->bands->setHeaderLabels(titles);
}

// Takes the page's buttons and the entries of the context menus alike; popupMenu connects the
// latter. Ids not known here go on to the base page.
bool CDialConfig::OnCommand(int id)
{
    switch (id) {
    case IDC_INSERT_PROVIDER: InsertProvider(); return true;
    case IDC_UPDATE_PROVIDER: UpdateProvider(); return true;
    case IDC_INSERT_BAND: InsertBand(); return true;
    case IDC_HELP: LcrHelp::ShowHelp(QString::fromLatin1(kHelpPage)); return true;
    case ID_COPY: OnCopy(); return true;
    case ID_PASTE: OnPaste(); return true;
    case ID_APPLY_WEEKDAYS: OnApply(DayWeekday); return true;
    case ID_APPLY_SATURDAY: OnApply(DaySaturday); return true;
    case ID_APPLY_SUNDAY: OnApply(DaySunday); return true;
    case ID_APPLY_WEEK: OnApplyWholeWeek(); return true;
    default: return PropertyPage::OnCommand(id);
    }
}

// For the two colour lists lparam carries the mode that tells providers from categories, and
// wparam the key or the row where there is one.
void CDialConfig::OnAppMessage(int message, qintptr wparam, qintptr lparam)
{
    switch (message) {
    case CColourListBox::WM_CLB_KEYDOWN: OnListKey(int(wparam), int(lparam)); break;
    case CColourListBox::WM_CLB_SELCHANGE: OnListSelChange(int(wparam), int(lparam)); break;
    case CColourListBox::WM_CLB_RBUTTONDOWN: OnListRightClick(int(lparam)); break;
    case CVeldmark2LCRDlg::WM_DOCUMENT_CHANGED:
        OnDocumentChanged();
        break;
    case CVeldmark2LCRDlg::WM_LANGUAGE_CHANGED: OnLanguageChanged(); break;
    default: break;
    }
}

// ---- the record's lists on the page ----

bool CDialConfig::currentProviderInUse() const
{
    return m_doc.currentProvider < kLcrProviders && m_doc.providers[m_doc.currentProvider].InUse();
}

// Gives -1 both before OnInitDialog has made the fields and while they hold a new provider without
// a slot. It follows the fields, not the highlight; selectedProviderSlot does the latter.
int CDialConfig::shownSlot() const
{
    if (!m_providerFields)
        return -1;
    const QVariant key = m_providerFields->ShownKey();
    return key.isValid() ? key.toInt() : -1;
}

// One pointer test covers both objects, since OnInitDialog makes them together.
bool CDialConfig::HoldsTypedWork() const
{
    return m_providerFields && (m_providerFields->HoldsTyped() || m_bandFields->HoldsTyped());
}

// A command that replaces the record asks with the texts in which No loses the typed data; one
// that only writes it asks with those in which No keeps it on the page. Before the fields exist
// nothing can have been typed, so the command may run.
bool CDialConfig::MayRunFileCommand(bool replaces)
{
    if (!m_providerFields)
        return true;
    return platform::EntryFields::MayRunFileCommand({m_providerFields.get(), m_bandFields.get()},
                                                    replaces ? platform::EntryFields::FileUse::Replace
                                                             : platform::EntryFields::FileUse::Write);
}

// Current provider, day type and category pick the list. Code that edits must test the result for
// nullptr before using it.
LcrBandList *CDialConfig::GetCurrentBandList()
{
    // A slot without a prefix is no provider: bands put there would be saved nameless
    // and never shown again.
    if (!currentProviderInUse())
        return nullptr;
    LcrDayLists *day = GetProviderDayLists(m_doc, m_doc.currentDayType, m_doc.currentProvider);
    return GetBandListHead(day, m_doc.currentCategory);
}

// Refills around what the fields show, so no row gets highlighted while a new provider is being
// typed.
void CDialConfig::RefreshProviderList()
{
    refresh(shownSlot());
}

void CDialConfig::refresh(int slot)
{
    // The list's own refill is no move of the user's.
    std::optional<platform::EntryFields::Refill> refill;
    // The guard lives until the function returns and so also covers setCurrentRow further down.
    if (m_providerFields)
        refill.emplace(*m_providerFields);
    // Both lists are emptied before the early return below, so no bands of a former provider stay
    // on screen when there is none to show.
    m_ui->providers->clear();
    m_ui->bands->clear();
    // Rows and slots differ because free slots get no row: with slots 0 and 3 in use, slot 3 is
    // row 1. It stays -1, meaning no highlight, when the slot asked for is free or -1.
    int row = -1;
    for (int s = 0; s < kLcrProviders; ++s) {
        const LcrProvider &p = m_doc.providers[s];
        if (!p.InUse())
            continue;
        ColourListItem item;
        item.text = p.name.isEmpty() ? p.prefix : p.name;
        item.object = quintptr(s);
        const int added = m_ui->providers->AddItem(item);
        if (s == slot)
            row = added;
    }
    m_ui->providers->setCurrentRow(row);
    // Bands are edited only for a provider that is there, the one the fields show.
    const bool there = row >= 0 && slot == m_doc.currentProvider;
    enableBandEditor(there);
    if (!there)
        return;
    if (const LcrBandList *list = GetCurrentBandList()) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            const int band = AddBandRow(list->at(i));
            // The row carries its index in the record's list, by which OnBandListKeyDown later
            // removes the band.
            m_ui->bands->topLevelItem(band)->setData(0, Qt::UserRole, int(i));
        }
    }
}

void CDialConfig::OnDocumentChanged()
{
    // The fields show the record's current provider, never one of the record before;
    // a band typed for the record before is no work of this one.
    refresh(m_doc.currentProvider);
    m_providerFields->ShowCurrent();
    m_bandFields->ShowCurrent();
    LcrChanges().Tell();
}

// The provider's own fields and the button that inserts a provider are not in this list, so a new
// provider can be typed while no other is shown. Updating is, as it needs a provider already
// stored.
void CDialConfig::enableBandEditor(bool enable)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui->categories, m_ui->bands, m_ui->start, m_ui->end, m_ui->dayTypes,
                                          m_ui->cost, GetDlgItem(IDC_INSERT_BAND), GetDlgItem(IDC_UPDATE_PROVIDER)})
        if (w)
            w->setEnabled(enable);
}

// The cost is shown with two decimals although the record keeps more: 0.1234 appears as 0.12.
// Giving the tree as parent appends the row and hands it over to the tree.
int CDialConfig::AddBandRow(const LcrBand &band)
{
    auto *row = new QTreeWidgetItem(m_ui->bands, {LcrTime::Text(band.start), LcrTime::Text(band.end),
                                                  QString::asprintf("%.2f", double(band.costPerMinute))});
    return m_ui->bands->indexOfTopLevelItem(row);
}

// Needed when a slot is freed: writeProvider sets just name, prefix and colour, so bands left
// behind would turn up under the next provider put there.
void CDialConfig::ClearProviderBands(int provider)
{
    if (provider < 0 || provider >= kLcrProviders)
        return;
    for (int c = 0; c < kLcrCategories; ++c)
        for (int d = 0; d < kLcrDayTypes; ++d)
            ClearBandList(&m_doc.providers[provider].bands[d][c]);
}

void CDialConfig::FillCategoryList()
{
    // Clearing drops the highlight, so callers set the current row again afterwards.
    m_ui->categories->clear();
    for (const char *c : kCategoryTexts) {
        ColourListItem item;
        item.text = Loc(c);
        m_ui->categories->AddItem(item);
    }
}

void CDialConfig::FillDayTypeTabs()
{
    // QTabBar signals a changed tab while tabs are removed and added. Unblocked, OnDayTypeChanged
    // would take that for the user's choice and could overwrite currentDayType before it is used
    // to restore the tab below.
    const QSignalBlocker block(m_ui->dayTypes);
    while (m_ui->dayTypes->count() > 0)
        m_ui->dayTypes->removeTab(0);
    for (const char *d : kDayTexts)
        m_ui->dayTypes->addTab(Loc(d));
    m_ui->dayTypes->setCurrentIndex(m_doc.currentDayType);
}

QString CDialConfig::CostDigits() const
{
    // "  d.dddd": the input positions are the third character and the four after the separator.
    const QString shown = m_ui->cost->displayText();
    QString digits;
    // A field showing "  1,2345" gives "12345", which CostFromDigits turns into 1.2345. Positions
    // that are missing or hold no digit become 0, so the result has five digits in each case.
    for (const int at : {2, 4, 5, 6, 7}) {
        const QChar c = at < shown.size() ? shown.at(at) : QChar('0');
        digits += c.isDigit() ? c : QChar('0');
    }
    return digits;
}

void CDialConfig::warn(const QString &italian)
{
    platform::MessageBox(CLocale::Tr(italian), Loc("Configurazione"), platform::MB_ICONEXCLAMATION);
}

// ---- providers ----

bool CDialConfig::InsertProvider()
{
    // Applies the fields without a key even when a stored provider is shown, so its data can serve
    // as the start of another one.
    return m_providerFields->ApplyAsNew();
}

bool CDialConfig::UpdateProvider()
{
    // With an empty prefix "Aggiorna" does nothing; it writes only into a provider
    // that is there, the one the fields show.
    if (m_ui->prefix->text().isEmpty() || shownSlot() < 0)
        return false;
    return m_providerFields->Apply();
}

// Nothing is written until the check accepts, so a refusal leaves the record as it was. For a new
// provider slot comes in as -1 and CheckNewProvider replaces it with the free slot found. Returns
// the slot written, or -1 after telling the user why not.
int CDialConfig::writeProvider(int slot)
{
    // Blanks around a name are no part of it.
    const QString name = m_ui->name->text().trimmed();
    const QString prefix = m_ui->prefix->text();
    LcrRules::ProviderCheck check;
    if (slot < 0) {
        check = LcrRules::CheckNewProvider(m_doc, name, prefix, &slot);
    } else {
        // Two providers with one prefix would make the exchange's table ambiguous;
        // two of one name could not be told apart.
        check = LcrRules::CheckUpdatedProvider(m_doc, slot, name, prefix);
    }
    if (check != LcrRules::ProviderCheck::Accepted) {
        warn(LcrRules::ProviderCheckText(check));
        return -1;
    }
    // The provider just written becomes the current one, which refresh requires before it opens
    // the band editor for it.
    m_doc.currentProvider = quint8(slot);
    m_doc.providers[slot].name = name;
    m_doc.providers[slot].prefix = prefix;
    m_doc.colours[slot] = fromQColor(m_ui->colour->Colour());
    LcrChanges().Tell();
    return slot;
}

void CDialConfig::OnListSelChange(int index, int mode)
{
    // The provider fields follow the provider list themselves (m_providerFields).
    if (mode == ModeCategories) {
        if (index < 0 || index >= kLcrCategories)
            return;
        // A band typed for the category shown is asked about before another is shown.
        if (index != m_doc.currentCategory && !m_bandFields->MayChangeOwner()) {
            // The list has moved its highlight already; it goes back to the category whose bands
            // are still shown.
            m_ui->categories->setCurrentRow(m_doc.currentCategory);
            return;
        }
        m_doc.currentCategory = quint8(index);
        RefreshProviderList();
    }
}

void CDialConfig::OnListKey(int virtualKey, int mode)
{
    if (mode != ModeProviders || virtualKey != kDeleteKey)
        return;
    const int slot = selectedProviderSlot();
    if (slot < 0)
        return;
    // Enter answers No: the provider stays.
    const int answer =
        platform::MessageBox(Loc("Elimino il provider selezionato?"), Loc("Cancellazione provider"),
                             platform::MB_YESNO | platform::MB_ICONEXCLAMATION | platform::MB_DEFBUTTON2);
    if (answer == platform::IDYES) {
        // Bands and both texts go together: with the prefix gone the slot counts as free, and its
        // bands could no longer be reached from the page.
        ClearProviderBands(slot);
        m_doc.providers[slot].name.clear();
        m_doc.providers[slot].prefix.clear();
        // The fields showed the provider that is gone: they are emptied for a new one;
        // a band typed for it goes with its bands.
        refresh(-1);
        m_providerFields->ShowCurrent();
        m_bandFields->ShowCurrent();
        LcrChanges().Tell();
        return;
    }
    RefreshProviderList();
}

// ---- bands ----

void CDialConfig::OnDayTypeChanged(int index)
{
    // QTabBar passes -1 when no tab is left, and the day type already shown needs no refill.
    if (index < 0 || index >= kLcrDayTypes || index == m_doc.currentDayType)
        return;
    // A band typed for the day type shown is asked about first.
    m_bandFields->ChangeOwnerByTab(m_ui->dayTypes, m_doc.currentDayType, index, [this](int shown) {
        m_doc.currentDayType = quint8(shown);
        RefreshProviderList();
    });
}

bool CDialConfig::InsertBand()
{
    return m_bandFields->Apply();
}

// Returns false without a message when there is no provider to take the band, and after a warning
// when a check refuses it. In both cases list and record stay unchanged.
bool CDialConfig::insertBand()
{
    LcrBandList *list = GetCurrentBandList();
    if (!list)
        return false;
    qint32 start = pickerTime(m_ui->start);
    qint32 end = pickerTime(m_ui->end);
    const float cost = LcrRules::CostFromDigits(CostDigits());
    // The overlap test reads the times as picked and rounds them for itself. ValidateBandTimes
    // then rounds start and end in place, so what is stored below lies on the half hour: 08:10 to
    // 12:40 goes in as 08:00 to 12:30.
    LcrRules::BandCheck check = LcrRules::CheckNewBand(start, end, *list);
    if (check == LcrRules::BandCheck::Accepted)
        check = LcrRules::ValidateBandTimes(&start, &end);
    if (check != LcrRules::BandCheck::Accepted) {
        warn(LcrRules::BandCheckText(check));
        return false;
    }
    LcrRules::InsertBandSorted(*list, {start, end, cost});
    RefreshProviderList();
    LcrChanges().Tell();
    return true;
}

void CDialConfig::OnBandListKeyDown(int key)
{
    // A current row can exist without being highlighted, so both are tested: Delete works on a
    // band the user sees selected.
    QTreeWidgetItem *row = m_ui->bands->currentItem();
    if (key != Qt::Key_Delete || !row || !row->isSelected())
        return;
    LcrBandList *list = GetCurrentBandList();
    if (!list)
        return;
    // Set by refresh as the band's index in the record's list. It is compared with the list's size
    // before removal, because removeAt needs a valid index.
    const int position = row->data(0, Qt::UserRole).toInt();
    // Enter answers No: the band stays.
    const int answer = platform::MessageBox(Loc("Elimino la fascia selezionata?"), Loc("Cancellazione Fascia Oraria"),
                                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2);
    if (answer != platform::IDYES || position < 0 || position >= list->size())
        return;
    list->removeAt(position);
    RefreshProviderList();
    LcrChanges().Tell();
}

// ---- language ----

void CDialConfig::OnLanguageChanged()
{
    const CLcrIniFile &settings = LcrIniFile();
    const QString file = CLocale::ProgramFileName();
    // The texts on screen are in the former language: they are looked up in its column.
    CLocale locale(settings.language, file);
    locale.SetKeyLanguage(settings.previousLanguage);
    platform::LocaleUi::TranslateWindow(locale, this, file);
    // Categories, tabs and column titles are filled again from their Italian texts, as on opening.
    // The category's highlight is lost in that and set again; the provider list is refilled last,
    // which also brings back the bands.
    FillCategoryList();
    m_ui->categories->setCurrentRow(m_doc.currentCategory);
    FillDayTypeTabs();
    setBandColumns();
    RefreshProviderList();
}

// ---- copy, paste and apply ----

int CDialConfig::selectedProviderSlot() const
{
    // Goes by the highlighted row, where shownSlot goes by the fields. Delete, copy, paste and
    // apply use this one, so without a highlighted provider they do nothing.
    const int row = m_ui->providers->currentRow();
    if (row < 0 || !m_ui->providers->item(row)->isSelected())
        return -1;
    const quintptr slot = m_ui->providers->GetItemObject(row);
    return slot < kLcrProviders ? int(slot) : -1;
}

void CDialConfig::fillMenu(std::initializer_list<MenuItem> items)
{
    m_menu.clear();
    // Entries not to be shown are left out altogether, not greyed. The id put on each action is
    // the one OnCommand switches on.
    for (const MenuItem &i : items)
        if (i.shown)
            platform::SetControlId(m_menu.addAction(LcrIcons::Icon(i.icon), Loc(i.text)), i.id);
}

void CDialConfig::popupMenu(QWidget *list, const QPoint &point)
{
    QAction *copy = platform::FindAction(&m_menu, ID_COPY);
    m_menu.setDefaultAction(copy);
    ConnectCommands(&m_menu);
    QWidget *area = list;
    // For a scrolling list the point is relative to its viewport; mapping it from the list itself
    // would shift the menu by the frame and the header.
    if (auto *view = qobject_cast<QAbstractScrollArea *>(list))
        area = view->viewport();
    // QMenu::popup returns at once, so the menu has to outlive this call, which is why it is a
    // member.
    m_menu.popup(area->mapToGlobal(point));
}

void CDialConfig::OnListRightClick(int mode)
{
    // Stays set after the menu has closed: OnCopy and OnPaste read it to know whether a provider,
    // a category or a band list is meant.
    m_menuSource = mode;
    m_menu.clear();
    if (mode != ModeProviders && mode != ModeCategories)
        return;
    CColourListBox *list = mode == ModeProviders ? m_ui->providers : m_ui->categories;
    const int row = list->currentRow();
    if (row < 0 || !list->item(row)->isSelected())
        return;
    // The right button moved the highlight: the category shown is the one worked on.
    if (mode == ModeCategories && row != m_doc.currentCategory)
        OnListSelChange(row, ModeCategories);
    // Paste is offered once something of the same kind was copied; providers and categories each
    // have a buffer and flag of their own. If the change of category was cancelled just above, the
    // menu works on the old one, because copying goes by currentCategory.
    const bool canPaste = mode == ModeProviders ? m_doc.providerCopied : m_doc.weekCopied;
    fillMenu({{ID_COPY, LcrIcons::IDI_COPY, "Copia", true}, {ID_PASTE, LcrIcons::IDI_PASTE, "Incolla", canPaste}});
    popupMenu(list, list->RightClickPoint());
}

void CDialConfig::OnBandListRightClick(const QPoint &at)
{
    const int category = m_ui->categories->currentRow();
    if (category < 0 || !m_ui->categories->item(category)->isSelected())
        return;
    m_menuSource = ModeBands;
    // The tab's index is the day type. Its own apply entry is left out, as it would copy the list
    // onto itself.
    const int d = m_ui->dayTypes->currentIndex();
    fillMenu({
        {ID_COPY, LcrIcons::IDI_COPY, "Copia", true},
        {ID_PASTE, LcrIcons::IDI_PASTE, "Incolla", m_doc.bandListCopied},
        {ID_APPLY_WEEKDAYS, LcrIcons::IDI_APPLY, "Applica feriali", d != DayWeekday},
        {ID_APPLY_SATURDAY, LcrIcons::IDI_APPLY, "Applica su sabato", d != DaySaturday},
        {ID_APPLY_SUNDAY, LcrIcons::IDI_APPLY, "Applica su domenica", d != DaySunday},
        {ID_APPLY_WEEK, LcrIcons::IDI_APPLY, "Applica a tutta la settimana", true},
    });
    popupMenu(m_ui->bands, at);
}

// Pairs each list of the record with its buffer, so OnCopy and OnPaste share one choice and differ
// in direction alone. A provider brings all its day types and categories, a category one list for
// each day type, the band list a single pair. The slot matters for providers; the other two
// sources use the current provider.
QList<QPair<LcrBandList *, LcrBandList *>> CDialConfig::clipboardLists(int slot)
{
    QList<QPair<LcrBandList *, LcrBandList *>> lists;
    LcrProvider &current = m_doc.providers[m_doc.currentProvider];
    switch (m_menuSource) {
    case ModeProviders:
        for (int n = 0; n < kLcrDayTypes * kLcrCategories; ++n)
            lists.append(qMakePair(&m_doc.providers[slot].List(n), &m_doc.providerClipboard.List(n)));
        break;
    case ModeCategories:
        for (int d = 0; d < kLcrDayTypes; ++d)
            lists.append(qMakePair(&current.bands[d][m_doc.currentCategory], &m_doc.weekClipboard[d]));
        break;
    case ModeBands: lists.append(qMakePair(GetCurrentBandList(), &m_doc.bandListClipboard)); break;
    default: break;
    }
    return lists;
}

void CDialConfig::OnCopy()
{
    const int slot = selectedProviderSlot();
    if (slot < 0)
        return;
    for (const auto &[list, buffer] : clipboardLists(slot))
        CopyBandList(list, buffer);
    // The flag lets the menus offer paste from now on. Copying fills buffers and leaves the
    // tariffs as they are, so no change is announced.
    bool *copied = m_menuSource == ModeProviders    ? &m_doc.providerCopied
                   : m_menuSource == ModeCategories ? &m_doc.weekCopied
                   : m_menuSource == ModeBands      ? &m_doc.bandListCopied
                                                    : nullptr;
    if (copied)
        *copied = true;
}

void CDialConfig::OnPaste()
{
    const int slot = selectedProviderSlot();
    if (slot < 0)
        return;
    // The same pairs as for copying, with source and target swapped in the call below.
    const auto lists = clipboardLists(slot);
    for (const auto &[list, buffer] : lists)
        CopyBandList(buffer, list);
    // Without a known menu source there are no pairs: nothing was pasted, so there is no refill
    // and no change to tell.
    if (!lists.isEmpty()) {
        RefreshProviderList();
        LcrChanges().Tell();
    }
}

// Copies the bands shown to the same category of another day type. The page is not refilled, since
// the menu leaves out the day on screen and the list shown stays as it was.
void CDialConfig::OnApply(int targetDayType)
{
    if (selectedProviderSlot() < 0 || targetDayType < 0 || targetDayType >= kLcrDayTypes)
        return;
    LcrProvider &current = m_doc.providers[m_doc.currentProvider];
    CopyBandList(GetCurrentBandList(), &current.bands[targetDayType][m_doc.currentCategory]);
    LcrChanges().Tell();
}

void CDialConfig::OnApplyWholeWeek()
{
    const int d = m_ui->dayTypes->currentIndex();
    // The day shown is the source and is skipped. With Sabato on screen (1), the copies go to 0
    // and 2, and OnApply makes its own checks each time.
    for (int t = 0; t < kLcrDayTypes; ++t)
        if (t != d)
            OnApply(t);
}

} // namespace lcr
