#pragma once
// "Configurazione": where providers and their time bands are entered. Every
// accepted entry goes into the tariff record at once; the page keeps no copy.
// It works on one band list at a time: the current provider's list for the
// current day type and call category, all three kept in the record. Right-click
// menus on its three lists copy, paste and apply band lists.
#include "lcr/LcrDocument.h"
#include "platform/ui/EntryFields.h"
#include "platform/ui/PropertySheet.h"

#include <QList>
#include <QMenu>
#include <QPair>
#include <initializer_list>
#include <memory>

namespace Ui {
class CDialConfig;
}
class CColourListBox;
class CRightClickListCtrl;
class QTabBar;
class QTimeEdit;
namespace platform {
class ColourButton;
}

namespace lcr {

class CDialConfig : public platform::PropertyPage
{
public:
    enum : int {
        IDD = 130,
        IDC_NAME = 1003,
        IDC_PREFIX = 1004,
        IDC_INSERT_PROVIDER = 1005,
        IDC_UPDATE_PROVIDER = 1006,
        IDC_PROVIDERS = 1009,
        IDC_COLOUR = 1010,
        IDC_CATEGORIES = 1012,
        IDC_BANDS = 1013,
        IDC_DAY_TYPES = 1014,
        IDC_START = 1015,
        IDC_END = 1016,
        IDC_COST = 1019,
        IDC_INSERT_BAND = 1021,
        IDC_HELP = 1031,
    };
    // Context-menu commands.
    enum : int {
        ID_COPY = 10,
        ID_PASTE = 11,
        ID_APPLY_WEEKDAYS = 12,
        ID_APPLY_SATURDAY = 13,
        ID_APPLY_SUNDAY = 14,
        ID_APPLY_WEEK = 15,
    };
    // Which list opened the context menu (and the owner values of the two colour lists).
    enum : int { ModeProviders = 1, ModeCategories = 2, ModeBands = 3 };
    static constexpr const char *kHelpPage = "ProgrammazioneProvider.html";

    explicit CDialConfig(CLcrDocument &doc = LcrDocument(), QWidget *parent = nullptr);
    ~CDialConfig() override;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnAppMessage(int message, qintptr wparam, qintptr lparam) override;

    // ---- providers and bands ----
    // "Inserisci" and "Aggiorna" of the provider fields, "Inserisci" of the band
    // fields; false when refused (said) or there was nothing to do.
    bool InsertProvider();
    bool UpdateProvider();
    bool InsertBand();
    void OnDayTypeChanged(int index);
    void OnBandListKeyDown(int key);
    void OnListKey(int virtualKey, int mode);
    void OnListSelChange(int index, int mode);
    void OnLanguageChanged();

    // ---- copy, paste and apply ----
    void OnListRightClick(int mode);
    // at: where the menu was asked for, in the band list's viewport.
    void OnBandListRightClick(const QPoint &at);
    void OnCopy();
    void OnPaste();
    void OnApply(int targetDayType);
    void OnApplyWholeWeek();

    // The current band list; null when the day type or category is out of range, or
    // when the current provider is not there (deleted, or none since a new record).
    LcrBandList *GetCurrentBandList();
    // The provider fields (name, prefix, colour) stand for the provider the list
    // highlights, or for a new one while it highlights none; the band fields (start,
    // end, cost) type a band to add. What is typed there and not written is work
    // a new or opened record and the close would lose, and a move in the list asks
    // about (platform::EntryFields).
    platform::EntryFields &ProviderFields() const { return *m_providerFields; }
    platform::EntryFields &BandFields() const { return *m_bandFields; }
    bool HoldsTypedWork() const;
    // Before a save, print or export (or, replaces, a new or opened record and the
    // close) over what the fields hold typed: asks (Sì inserts or updates first, No
    // goes on without it, Annulla - Enter - stays). True when the command may go on.
    bool MayRunFileCommand(bool replaces);
    // The lists again for the provider the fields stand for.
    void RefreshProviderList();
    // A new or opened record: the lists and the fields shown afresh.
    void OnDocumentChanged();
    // Appends a row for the band and returns its index.
    int AddBandRow(const LcrBand &band);
    void ClearProviderBands(int provider);
    void FillCategoryList();
    void FillDayTypeTabs();
    // The five digits of the cost entry, the unfilled ones as '0'.
    QString CostDigits() const;

    // The menu the last right click opened (empty when none opened).
    QMenu &ContextMenu() { return m_menu; }
    int MenuSource() const { return m_menuSource; }

    CColourListBox *ProviderList() const;
    CColourListBox *CategoryList() const;
    CRightClickListCtrl *BandList() const;
    QTabBar *DayTypeTabs() const;
    QTimeEdit *StartPicker() const;
    QTimeEdit *EndPicker() const;
    platform::ColourButton *ColourPicker() const;

private:
    struct MenuItem {
        int id;
        int icon;
        const char *text;
        bool shown;
    };
    void fillMenu(std::initializer_list<MenuItem> items);
    // Each band list a copy reads and a paste writes, beside its copy buffer, for
    // the list that opened the menu (the provider forms work on the slot given).
    QList<QPair<LcrBandList *, LcrBandList *>> clipboardLists(int slot);
    // The slot of the selected provider item, or -1 without one.
    int selectedProviderSlot() const;
    void warn(const QString &italian);
    // The slot of the provider the fields stand for, -1 for a new one.
    int shownSlot() const;
    // The lists with the provider of that slot highlighted (none for -1), the band
    // editor working for it when it is there.
    void refresh(int slot);
    // The provider fields written into the provider of that slot (-1: a new one
    // inserted); the slot that holds them, or -1 when refused (said).
    int writeProvider(int slot);
    bool insertBand();
    bool currentProviderInUse() const;
    void enableBandEditor(bool enable);
    void setBandColumns();
    void popupMenu(QWidget *list, const QPoint &point);

    CLcrDocument &m_doc;
    std::unique_ptr<Ui::CDialConfig> m_ui;
    int m_menuSource = 0;
    QMenu m_menu;
    std::unique_ptr<platform::EntryFields> m_providerFields;
    std::unique_ptr<platform::EntryFields> m_bandFields;
};

} // namespace lcr
