#pragma once
// The "Calcolo Tariffe" page of the sheet "Gestione Log e Calcolo Tariffe": the
// providers with their access prefixes, each provider's prefix tables and their
// entries, and per table and weekday the time bands with their costs. The page
// works on its own copy of the providers; the sheet's launcher copies them in
// before and back after OK. It also opens, saves and prints tariff files, exports
// and imports one provider as CSV, adds known places, and keeps a clipboard of a
// provider, a table, prefixes or the bands of a day or a week.
#include "client/tariffs/TariffData.h"
#include "platform/ui/PropertySheet.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class CPageFasceProvider;
}
class CColourListBox;
class QAction;
class QMenu;
namespace platform {
class EntryFields;
}

namespace net {

class CPageFasceProvider : public platform::PropertyPage
{
public:
    // Control ids.
    enum : int {
        IDC_OPEN = 1761, IDC_SAVE = 1515, IDC_NEW = 1763, IDC_PRINT = 1516, IDC_DISTRICT = 1759,
        IDC_PROVIDERS = 1737, IDC_PROVIDER_NAME = 1738, IDC_PROVIDER_PREFIX = 1740,
        IDC_ADD_PROVIDER = 1742, IDC_UPDATE_PROVIDER = 1743,
        IDC_TABLES = 1749, IDC_TABLE_NAME = 1746, IDC_ADD_TABLE = 1747,
        IDC_PREFIXES = 1751, IDC_NUMBERS = 1754, IDC_ADD_PREFIXES = 1755, IDC_EXCLUDE = 1764, IDC_KNOWN = 1767,
        IDC_DAYS = 1726, IDC_BANDS = 1618, IDC_START = 1051, IDC_END = 1052, IDC_AT_ANSWER = 1736,
        IDC_PER_MINUTE = 1748, IDC_ADD_BAND = 1756,
        IDC_LEGEND = 1768, IDC_TITLE_PROVIDER = 1744, IDC_TITLE_TABLES = 1745, IDC_TITLE_PREFIXES = 1752,
        IDC_TITLE_BANDS = 1758,
    };
    // Popup-menu commands.
    enum : int {
        ID_COPY = 10, ID_COPY_DAY = 11, ID_COPY_WEEK = 12, ID_PASTE = 13, ID_APPLY_WORKDAYS = 14,
        ID_APPLY_HOLIDAYS = 15, ID_APPLY_WEEK = 16, ID_EXPORT = 17, ID_IMPORT = 18,
    };
    // Which list opened the last popup menu.
    enum MenuSource : int { FromProviders = 1, FromTables = 2, FromPrefixes = 3, FromBands = 4 };
    // The owner values of the three colour lists.
    enum : int { ListProviders = 1, ListTables = 2, ListPrefixes = 3 };

    explicit CPageFasceProvider(QWidget *parent = nullptr);
    ~CPageFasceProvider() override;

    // Empties dst and appends copies of src's providers numbered 1, 2 ...;
    // returns the next provider number for dst.
    static int CopyProviders(const tariffs::ProviderList &src, tariffs::ProviderList &dst);
    int SetLocalPrefix(const QString &prefix);

    tariffs::ProviderList &Providers() { return m_providers; }
    ProviderRecord *CurrentProvider() const { return m_current; }
    PrefixTable *CurrentTable() const { return m_current ? m_current->currentTable : nullptr; }
    int SelectedDay() const;
    QStringList DayNames() const { return m_dayNames; }
    quint8 BandClipboardKind() const { return m_bandKind; }
    QString PrefixClipboard() const { return m_clipPrefixes; }

    // Read and written by the launcher: 1 nothing to save, 0 changed since the
    // last save or open; and the number the next new provider gets.
    int saved = 1;
    int nextProvider = 1;

    // How a popup menu is run: the chosen action, or null. Tests replace it.
    using MenuRunner = std::function<QAction *(QMenu *, const QPoint &)>;
    static MenuRunner SetMenuRunner(MenuRunner runner);

    // The sheet's Conferma: fields typed and not applied are asked about (applied,
    // dropped, or the sheet stays: false).
    bool MayConfirm();
    // What Escape or the close would lose: fields typed and not applied, and tariff
    // data changed since the sheet opened (the fields follow the lists' entries, so
    // what they hold against their first filling tells nothing).
    bool HoldsTypedWork() const override;
    // The provider's fields, and those typing a new table, prefixes and band.
    platform::EntryFields *ProviderFields() const { return m_providerFields.get(); }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;
    void OnHelp() override;
    bool PreTranslateMessage(QKeyEvent *event) override;

private:
    // The fields beside the lists.
    void setupEntryFields();
    void showProvider(const QVariant &number);
    std::optional<QVariant> applyProvider(const QVariant &number);
    // The provider shown by the page's own doing (not a move of the user's).
    void showProviderEntry(const QVariant &number);
    // The new-entry fields show what the page shows now, unless they hold typed work.
    void showNewEntryFields();
    QList<platform::EntryFields *> allFields() const;
    bool holdsTyped() const;
    bool dataChanged() const;
    // Before a question about the page's work: the page is the one shown.
    void showPage();
    bool lowerEnabled() const;

    // Lists and refresh.
    void fillProviderList();
    void refresh();
    void fillBandList();
    void enableGroups(bool lower, bool prefixes);
    void clearLowerLists();
    bool providerLineSelected() const;
    int selectedLine(int list) const;
    QList<int> selectedLines(int list) const;
    CColourListBox *list(int id) const;
    QString lineEntry(int list, int line) const;
    void addPrefixLine(const QString &entry, int number);
    void setDistrictLabel();
    void setupControls();

    // Commands.
    std::optional<QVariant> addTable();
    std::optional<QVariant> addPrefixes();
    void toggleExclusion();
    void addKnownPrefixes();
    std::optional<QVariant> addBand();
    void deleteBands();
    // False when the user kept the data; asked: typed fields were asked about already.
    bool newConfiguration(bool asked = false);
    // Before a save, print or export (or an open, a new file: replaces) over typed
    // fields: applied, left out, or the command stops (false).
    bool mayRunFileCommand(bool replaces);
    // The day tab chosen: a band typed for the day shown is asked about first.
    void onDayChanged(int day);
    void openConfiguration();
    bool saveConfiguration();
    void print();
    void exportProvider();
    void importProvider();

    // Colour-list notices.
    void onTableSelection(int line);
    void onKeyDown(int list, int key);
    void onRename(int list);
    void onRightClick(int list);
    void onBandsRightClick(const QPoint &pos);
    void runMenu(QMenu &menu, const QPoint &globalPos);

    // Clipboard.
    void copy();
    void copyBands(bool week);
    void paste();
    void applyDay(int first, int last);

    void setSaved(int value) { saved = value; }
    double costOf(int id) const;
    QString uniqueProviderName(const QString &name) const;
    // The naming rule's answer (a name taken is said to the user); true when the name may be taken.
    static bool nameAccepted(tariffs::NameCheck check, const QString &name);

    std::unique_ptr<Ui::CPageFasceProvider> m_ui;
    tariffs::ProviderList m_providers;
    ProviderRecord *m_current = nullptr;
    QString m_districtPrefix;
    QStringList m_dayNames;
    QString m_costPrefix;
    int m_menuSource = 0;
    std::unique_ptr<ProviderRecord> m_clipProvider;
    std::unique_ptr<PrefixTable> m_clipTable;
    QString m_clipPrefixes;
    quint8 m_bandKind = 0;
    std::array<tariffs::BandList, tariffs::kDays> m_clipBands;

    std::unique_ptr<platform::EntryFields> m_providerFields;
    std::unique_ptr<platform::EntryFields> m_tableFields;
    std::unique_ptr<platform::EntryFields> m_prefixFields;
    std::unique_ptr<platform::EntryFields> m_bandFields;
    // The providers as the sheet brought them (file bytes): Escape asks once they differ.
    QByteArray m_opened;
    bool m_ownShow = false;
    int m_day = 0; // the day whose bands are shown
};

} // namespace net
