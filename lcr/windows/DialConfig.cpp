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

namespace lcr {

namespace {
constexpr int kDeleteKey = 0x2E;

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
    // What is typed there is work the window's title and close account for.
    for (QLineEdit *field : {m_ui->name, m_ui->prefix, m_ui->cost})
        connect(field, &QLineEdit::textChanged, this, [] { LcrChanges().Tell(); });
    for (QTimeEdit *field : {m_ui->start, m_ui->end})
        connect(field, &QTimeEdit::timeChanged, this, [] { LcrChanges().Tell(); });
    connect(m_ui->colour, &platform::ColourButton::colourChosen, this, [] { LcrChanges().Tell(); });
}

CDialConfig::~CDialConfig() = default;

CColourListBox *CDialConfig::ProviderList() const { return m_ui->providers; }
CColourListBox *CDialConfig::CategoryList() const { return m_ui->categories; }
CRightClickListCtrl *CDialConfig::BandList() const { return m_ui->bands; }
QTabBar *CDialConfig::DayTypeTabs() const { return m_ui->dayTypes; }
QTimeEdit *CDialConfig::StartPicker() const { return m_ui->start; }
QTimeEdit *CDialConfig::EndPicker() const { return m_ui->end; }
platform::ColourButton *CDialConfig::ColourPicker() const { return m_ui->colour; }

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
    RefreshProviderList();
    m_bandShown = bandFields();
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

bool CDialConfig::HoldsTypedProvider() const
{
    const QString name = m_ui->name->text().trimmed();
    const QString prefix = m_ui->prefix->text();
    if (m_fieldsSlot < 0 || !m_doc.providers[m_fieldsSlot].InUse())
        return !name.isEmpty() || !prefix.isEmpty();
    const LcrProvider &shown = m_doc.providers[m_fieldsSlot];
    return name != shown.name.trimmed() || prefix != shown.prefix
        || fromQColor(m_ui->colour->Colour()) != m_doc.colours[m_fieldsSlot];
}

CDialConfig::BandFields CDialConfig::bandFields() const
{
    return {pickerTime(m_ui->start), pickerTime(m_ui->end), CostDigits()};
}

bool CDialConfig::HoldsTypedBand() const
{
    return bandFields() != m_bandShown;
}

LcrBandList *CDialConfig::GetCurrentBandList()
{
    // A slot without a prefix is no provider: bands put there would be saved nameless
    // and never shown again.
    if (!currentProviderInUse())
        return nullptr;
    LcrDayLists *day = GetProviderDayLists(m_doc, m_doc.currentDayType, m_doc.currentProvider);
    return GetBandListHead(day, m_doc.currentCategory);
}

void CDialConfig::RefreshProviderList()
{
    m_ui->providers->clear();
    m_ui->bands->clear();
    for (int slot = 0; slot < kLcrProviders; ++slot) {
        const LcrProvider &p = m_doc.providers[slot];
        if (!p.InUse())
            continue;
        ColourListItem item;
        item.text = p.name.isEmpty() ? p.prefix : p.name;
        item.object = quintptr(slot);
        m_ui->providers->AddItem(item);
    }
    m_ui->providers->setCurrentRow(-1);
    for (int i = 0; i < m_ui->providers->count(); ++i)
        if (m_ui->providers->GetItemObject(i) == m_doc.currentProvider)
            m_ui->providers->setCurrentRow(i);
    // Bands are edited only for a provider that is there; the provider fields keep what
    // was typed (a new provider's, say).
    enableBandEditor(currentProviderInUse());
    if (const LcrBandList *list = GetCurrentBandList()) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            const int row = AddBandRow(list->at(i));
            m_ui->bands->topLevelItem(row)->setData(0, Qt::UserRole, int(i));
        }
    }
}

void CDialConfig::OnDocumentChanged()
{
    RefreshProviderList();
    // The fields are what "Aggiorna" writes into the selected provider: after a new
    // or opened record they show that provider, never one of the record before.
    const int slot = selectedProviderSlot();
    m_fieldsSlot = slot;
    // A band typed for the record before is no work of this one.
    m_bandShown = bandFields();
    if (slot < 0) {
        m_ui->name->clear();
        m_ui->prefix->clear();
    } else {
        m_ui->colour->SetColour(toQColor(m_doc.colours[slot]));
        m_ui->name->setText(m_doc.providers[slot].name);
        m_ui->prefix->setText(m_doc.providers[slot].prefix);
    }
    LcrChanges().Tell();
}

void CDialConfig::EnableEditing(bool enable)
{
    if (!enable) {
        m_fieldsSlot = -1;
        m_ui->name->clear();
        m_ui->prefix->clear();
    }
    enableBandEditor(enable);
}

void CDialConfig::enableBandEditor(bool enable)
{
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ui->categories, m_ui->bands, m_ui->start, m_ui->end, m_ui->dayTypes,
                                          m_ui->cost, GetDlgItem(IDC_INSERT_BAND), GetDlgItem(IDC_UPDATE_PROVIDER)})
        if (w)
            w->setEnabled(enable);
}

int CDialConfig::AddBandRow(const LcrBand &band)
{
    auto *row = new QTreeWidgetItem(m_ui->bands, {LcrTime::Text(band.start), LcrTime::Text(band.end),
                                                  QString::asprintf("%.2f", double(band.costPerMinute))});
    return m_ui->bands->indexOfTopLevelItem(row);
}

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
    m_ui->categories->clear();
    for (const char *c : kCategoryTexts) {
        ColourListItem item;
        item.text = Loc(c);
        m_ui->categories->AddItem(item);
    }
}

void CDialConfig::FillDayTypeTabs()
{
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
    // Blanks around a name are no part of it.
    const QString name = m_ui->name->text().trimmed();
    const QString prefix = m_ui->prefix->text();
    int slot = -1;
    const LcrRules::ProviderCheck check = LcrRules::CheckNewProvider(m_doc, name, prefix, &slot);
    if (check != LcrRules::ProviderCheck::Accepted) {
        warn(LcrRules::ProviderCheckText(check));
        return false;
    }
    m_doc.currentProvider = quint8(slot);
    m_doc.providers[slot].name = name;
    m_doc.providers[slot].prefix = prefix;
    m_doc.colours[slot] = fromQColor(m_ui->colour->Colour());
    m_fieldsSlot = slot;
    RefreshProviderList();
    LcrChanges().Tell();
    return true;
}

bool CDialConfig::UpdateProvider()
{
    if (m_ui->prefix->text().isEmpty())
        return false;
    // Only the provider the list selects: a deleted one's slot is not brought back this way.
    const int slot = selectedProviderSlot();
    if (slot < 0 || slot != m_doc.currentProvider)
        return false;
    return updateProvider(slot);
}

bool CDialConfig::updateProvider(int slot)
{
    const QString name = m_ui->name->text().trimmed();
    const QString prefix = m_ui->prefix->text();
    // Two providers with one prefix would make the exchange's table ambiguous; two
    // of one name could not be told apart.
    const LcrRules::ProviderCheck check = LcrRules::CheckUpdatedProvider(m_doc, slot, name, prefix);
    if (check != LcrRules::ProviderCheck::Accepted) {
        warn(LcrRules::ProviderCheckText(check));
        return false;
    }
    m_doc.colours[slot] = fromQColor(m_ui->colour->Colour());
    m_doc.providers[slot].name = name;
    m_doc.providers[slot].prefix = prefix;
    RefreshProviderList();
    LcrChanges().Tell();
    return true;
}

bool CDialConfig::mayLeaveTypedProvider(int slot)
{
    if (slot == m_fieldsSlot || !HoldsTypedProvider())
        return true;
    const bool shown = m_fieldsSlot >= 0 && m_doc.providers[m_fieldsSlot].InUse();
    const QString text = shown
        ? Loc("I dati del provider %1 scritti nella pagina Configurazione non sono stati aggiornati. "
              "Aggiornarlo prima di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: "
              "restano da inserire o aggiornare.)")
              .arg(m_doc.providers[m_fieldsSlot].name.trimmed())
        : Loc("I dati del nuovo provider scritti nella pagina Configurazione non sono stati inseriti. "
              "Inserirlo prima di passare a un altro provider? (No: i dati scritti vanno persi. Annulla: "
              "restano da inserire.)");
    m_askingMove = true;
    // Sì could write over a provider the fields were meant to become a new one beside:
    // Enter answers Annulla, which loses nothing.
    const int answer = platform::MessageBox(
        text, Loc("Configurazione"), platform::MB_YESNOCANCEL | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON3);
    m_askingMove = false;
    switch (answer) {
    case platform::IDNO:
        return true;
    case platform::IDYES:
        return shown ? updateProvider(m_fieldsSlot) : InsertProvider();
    default:
        return false;
    }
}

void CDialConfig::selectFieldsProvider()
{
    if (m_fieldsSlot >= 0) {
        m_doc.currentProvider = quint8(m_fieldsSlot);
        RefreshProviderList();
        return;
    }
    m_ui->providers->setCurrentRow(-1);
    m_ui->providers->clearSelection();
}

void CDialConfig::OnListSelChange(int index, int mode)
{
    if (mode == ModeProviders) {
        // Asked already: this one is the question's own selection.
        if (m_askingMove)
            return;
        const int slot = selectedProviderSlot();
        // Values typed for the provider shown go only when the user says so.
        if (!mayLeaveTypedProvider(slot)) {
            selectFieldsProvider();
            return;
        }
        if (slot < 0) {
            EnableEditing(false);
            return;
        }
        m_doc.currentProvider = quint8(slot);
        // The provider shown again keeps what is in its fields.
        if (slot != m_fieldsSlot) {
            m_fieldsSlot = slot;
            m_ui->colour->SetColour(toQColor(m_doc.colours[slot]));
            m_ui->name->setText(m_doc.providers[slot].name);
            m_ui->prefix->setText(m_doc.providers[slot].prefix);
        }
        RefreshProviderList();
    } else if (mode == ModeCategories) {
        if (index < 0 || index >= kLcrCategories)
            return;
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
        ClearProviderBands(slot);
        m_doc.providers[slot].name.clear();
        m_doc.providers[slot].prefix.clear();
        // The fields showed the provider that is gone.
        m_fieldsSlot = -1;
        m_ui->name->clear();
        m_ui->prefix->clear();
    }
    RefreshProviderList();
    if (answer == platform::IDYES)
        LcrChanges().Tell();
}

// ---- bands ----

void CDialConfig::OnDayTypeChanged(int index)
{
    if (index < 0 || index >= kLcrDayTypes)
        return;
    m_doc.currentDayType = quint8(index);
    RefreshProviderList();
}

bool CDialConfig::InsertBand()
{
    LcrBandList *list = GetCurrentBandList();
    if (!list)
        return false;
    qint32 start = pickerTime(m_ui->start);
    qint32 end = pickerTime(m_ui->end);
    const float cost = LcrRules::CostFromDigits(CostDigits());
    LcrRules::BandCheck check = LcrRules::CheckNewBand(start, end, *list);
    if (check == LcrRules::BandCheck::Accepted)
        check = LcrRules::ValidateBandTimes(&start, &end);
    if (check != LcrRules::BandCheck::Accepted) {
        warn(LcrRules::BandCheckText(check));
        return false;
    }
    LcrRules::InsertBandSorted(*list, {start, end, cost});
    m_bandShown = bandFields();
    RefreshProviderList();
    LcrChanges().Tell();
    return true;
}

void CDialConfig::OnBandListKeyDown(int key)
{
    QTreeWidgetItem *row = m_ui->bands->currentItem();
    if (key != Qt::Key_Delete || !row || !row->isSelected())
        return;
    LcrBandList *list = GetCurrentBandList();
    if (!list)
        return;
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
    FillCategoryList();
    m_ui->categories->setCurrentRow(m_doc.currentCategory);
    FillDayTypeTabs();
    setBandColumns();
    RefreshProviderList();
}

// ---- copy, paste and apply ----

int CDialConfig::selectedProviderSlot() const
{
    const int row = m_ui->providers->currentRow();
    if (row < 0 || !m_ui->providers->item(row)->isSelected())
        return -1;
    const quintptr slot = m_ui->providers->GetItemObject(row);
    return slot < kLcrProviders ? int(slot) : -1;
}

void CDialConfig::fillMenu(std::initializer_list<MenuItem> items)
{
    m_menu.clear();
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
    if (auto *view = qobject_cast<QAbstractScrollArea *>(list))
        area = view->viewport();
    m_menu.popup(area->mapToGlobal(point));
}

void CDialConfig::OnListRightClick(int mode)
{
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
    const auto lists = clipboardLists(slot);
    for (const auto &[list, buffer] : lists)
        CopyBandList(buffer, list);
    if (!lists.isEmpty()) {
        RefreshProviderList();
        LcrChanges().Tell();
    }
}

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
    for (int t = 0; t < kLcrDayTypes; ++t)
        if (t != d)
            OnApply(t);
}

} // namespace lcr
