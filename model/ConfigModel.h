#pragma once
// The client's whole PABX configuration: general parameters, numbering plan,
// section objects, the twelve extensions, the tariff data and the login
// identity. Every item is registered once, in transfer order.
#include "model/ExchangeIdentity.h"
#include "model/InternoData.h"
#include "model/SectionData.h"
#include "model/TariffRecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <array>
#include <memory>
#include <utility>
#include <vector>


// Device flags derived from the hardware string (general parameter 125).
extern int g_lineBoardPresent[3];
extern int g_extensionPresent[12];
extern quint8 g_intercomInterface;
extern quint8 g_answeringMachinePresent;

// Number (PABX form) and description of one numbering-plan entry.
using PncEntry = std::pair<QString, QString>;

class CConfigModel
{
public:
    static constexpr int kGeneralParams = 289;
    static constexpr int kPncEntries = 90;
    static constexpr int kExtensions = 12;
    static constexpr int kPhoneBookEntries = 100;

    CConfigModel();
    ~CConfigModel();
    CConfigModel(const CConfigModel &) = delete;
    CConfigModel &operator=(const CConfigModel &) = delete;

    // The window that is told (WM_MODEL_CHANGED) when the hardware configuration changed.
    void SetMainWindow(QObject *window) { m_mainWindow = window; }
    QObject *GetMainWindow() const { return m_mainWindow; }

    // General parameters, n = 0 to 288, always addressed number first.
    CGeneralParam GetParam(int n);
    int SetParam(int n, const QString &value);
    void SetNightServiceCommand(int state);
    int GetNightServiceCommand() const;

    // Items and replies.
    const ProgParamList &GetParamVector() const { return m_items; }
    // 0 when the text is not framed as a reply, else 1.
    int ParseReply(const QString &reply);
    bool SelectItems(ProgParamList &out, quint8 passwordLimit, int allLevels, const QString &indexFilter,
                     quint32 sectionMask) const;
    // Also settles the items it restores (NoteReceived).
    int RestoreSavedValues(quint32 sectionMask);
    // A receive from the exchange settles the items it selected: those it did not
    // bring (cut short, refused, unanswered) hold values that are not the exchange's
    // until a later receive, a file or a restore settles them. over: the link it came
    // by, which names the exchange the configuration (and the phone book) came from.
    void NoteReceived(const ProgParamList &selected, const QSet<const CProgParam *> &missing,
                      const exchangeid::Line &over = {});
    // The item holds a value the exchange has, or is to be given: the exchange took it
    // (its answer to the write), or a file the user loaded holds it.
    void NoteSettled(const CProgParam *item);
    // The item's value (or its mark) came from a configuration file: it is the file's, not
    // the exchange's, until a receive or a send settles it or the user changes it.
    void NoteLoaded(const CProgParam *item);
    // Whether the item still holds what a loaded file gave it: the next file replaces it,
    // since nothing of one file stays in the session of another.
    bool HoldsFileValue(const CProgParam *item) const;
    // Back to its factory value, with nothing known of it and no change to send.
    void Forget(CProgParam *item);
    // A reset of the configuration's parts (mask): what it set goes to the exchange only
    // by a send of everything, and the changes not sent there are no longer changes.
    void NoteReset(quint32 sectionMask);
    // The item's value is not the exchange's (a file's mark): a send leaves it out until
    // it is received or edited.
    void NoteNotReceived(const CProgParam *item);
    // The same for an item the model never had the exchange's value of, and a loaded file
    // did not hold (the phone book after a new start): no receive was cut for it, so the
    // programming is not said to be received in part.
    void NoteNotKnown(const CProgParam *item);
    // What a cut receive (or a file's marks) left out.
    bool IsReceivedInPart() const { return NotReceivedCount() > 0; }
    int NotReceivedCount() const { return int(m_notReceived.size() - m_notKnown.size()); }
    // Whether a send leaves the item out unless it was edited: not received, or not known.
    bool WasNotReceived(const CProgParam *item) const { return m_notReceived.contains(item); }
    // Whether the item's value came from the exchange (a receive, a write it took) or a
    // file since the model was built or the item restored: one that did not holds its
    // factory value, which says nothing of the exchange's.
    bool IsKnown(const CProgParam *item) const { return m_known.contains(item); }
    void SetAllModified(bool modified);
    bool IsExtensionCode(QStringView code) const;

    // The phone book travels in files of its own (.rub), never in a saved configuration:
    // the edits the user confirmed are work of their own until the exchange took them, a
    // receive replaced them, or a phone-book file holds them.
    static bool IsPhoneBookItem(const CProgParam *item);
    // The edits belong to the exchange the book came from (its receive), else to the one
    // whose configuration the model holds (ExchangeIdentity); edits made over those of
    // another exchange, or of one not known to be the same (othersWaiting: edits were
    // unkept before), or over none, belong to none.
    void NotePhoneBookEdited(bool othersWaiting = false);
    const exchangeid::Identity &PhoneBookOwner() const { return m_phoneBookOwner; }
    // Phone-book entries confirmed and not yet taken by the exchange.
    int PendingPhoneBookEntries() const;
    // The book was written to, or read from, a phone-book file.
    void NotePhoneBookFile(const CRubricaData &book);
    bool HasUnkeptPhoneBookEdits() const;
    // What the configuration holds of the exchange it came from: the date its programming
    // was created ("920"), with the firmware version and the boards where held, as received
    // from it (and the link that brought the date) or loaded from its file. None when the
    // model holds no date: a value not received, a file's mark or the user's is none.
    exchangeid::Identity ExchangeIdentity() const;
    // Whether the item of that code and index holds a value nothing vouches for: not the
    // exchange's (not received, or a file's mark) and not the user's.
    bool IsValueUnknown(const QString &code, const QString &index) const;

    // Section copies.
    CRubricaData GetRubrica() const { return *m_rubrica; }
    void GetRubrica(CRubricaData &out) const { out = *m_rubrica; }
    int SetRubrica(const CRubricaData &data);
    CCitofonoData GetCitofono() const { return m_citofono; }
    int SetCitofono(const CCitofonoData &data);
    CClassiData GetClassi() const { return m_classi; }
    int SetClassi(const CClassiData &data);
    CGestoriData GetGestori() const { return m_gestori; }
    void GetGestori(CGestoriData &out) const { out = m_gestori; }
    int SetGestori(const CGestoriData &data);
    CInternoData GetInterno(int i) const;
    int SetInterno(const CInternoData &data, int i);

    // Lists for the user interface, numbers in display form; rebuilt on each call.
    QStringList *GetExtensionNumberList();
    QStringList *GetGroupNumberList(int withGeneralCall);
    QStringList *GetLineCodeList();
    int GetExtensionCount() const { return kExtensions; }

    // Numbering plan.
    const std::array<PncEntry, kPncEntries> &GetPncTable() const { return m_pnc; }
    bool GetPncNumber(int entry, QString *out) const;
    QString GetPncNumberText(int entry) const;
    QString GetPncDescription(int entry) const;
    int FindPncIndex(const QString &number) const;
    QString FormatDestination(const QString &destination) const;
    static QString EncodeDialString(const QString &text);
    static QString DecodeDialString(const QString &text);

    // Login identity.
    void SetAccessLevel(int level) { m_accessLevel = level; }
    int GetAccessLevel() const { return m_accessLevel; }
    void SetLoginExtension(const QString &extension) { m_loginExtension = extension; }
    QString GetLoginExtension() const { return m_loginExtension; }
    // The whole login command the connection sent ("*PWDP*...#" or "*PWDS*...*...#"),
    // sent again by whoever must log in anew.
    void SetLoginCommand(const QString &command) { m_loginCommand = command; }
    QString GetLoginCommand() const { return m_loginCommand; }

    // Devices and views.
    int IsLinePresent(int board) const;
    int SetLinePresent(int board, int present);
    void SetShowAllDevices(int flag) { m_showAllDevices = flag; }
    int GetShowAllDevices() const { return m_showAllDevices; }

    // Tariff data.
    int LoadKnownPrefixes();
    void ClearKnownPrefixes();
    void ClearProviders();
    int ExpandPrefixTables() { return ExpandPrefixTables(m_providers); }
    // The same over any provider list (an editor's copy), with the model's known places.
    int ExpandPrefixTables(const QList<ProviderRecord *> &providers);
    int ExpandPrefixTable(ProviderRecord *provider, PrefixTable *table, QStringList &included,
                          QStringList &excluded);
    // Cost in euro cents (0 when not costed); writes the entry's band text.
    double ComputeCallCost(CallLogEntry *entry);
    double ComputeBandCost(const PrefixTable *table, const CallLogEntry *entry);
    QList<KnownPrefix *> &GetKnownPrefixes() { return m_knownPrefixes; }
    QList<ProviderRecord *> &GetProviders() { return m_providers; }

    int tariffSaved = 1;
    int tariffFlag = 0;
    QString areaPrefix;

private:
    void setupNumberingPlan();
    void setupGeneralParams();
    void applyHardware(const QString &value);
    void forgetPhoneBookOrigin();
    void followLineCode(const QString &value);

    QList<KnownPrefix *> m_knownPrefixes;
    QList<ProviderRecord *> m_providers;
    std::array<QString, 10> m_defaultBlackList;
    std::array<PncEntry, kPncEntries> m_pnc;
    std::array<CGeneralParam, kGeneralParams> m_params;
    int m_linePresent[3] = {0, 0, 0};
    int m_showAllDevices = 0;
    QStringList m_extensionNumbers;
    QStringList m_groupNumbers;
    QStringList m_lineCodes;
    QStringList m_indexedCodes;
    ProgParamList m_items;
    QSet<const CProgParam *> m_notReceived; // left out of a send unless edited
    QSet<const CProgParam *> m_notKnown;    // those of them no receive left out
    QSet<const CProgParam *> m_known;
    QHash<const CProgParam *, QString> m_fileValues; // what a loaded file gave, see NoteLoaded
    int m_accessLevel = 0;
    QString m_loginExtension;
    QString m_loginCommand;
    CGestoriData m_gestori;
    CCitofonoData m_citofono;
    CClassiData m_classi;
    std::unique_ptr<CRubricaData> m_rubrica;
    bool m_phoneBookEdited = false;
    exchangeid::Identity m_phoneBookOwner;
    exchangeid::Line m_identityLine;      // the link that brought the date, see ExchangeIdentity
    bool m_phoneBookReceived = false;     // the book's values came by a receive from...
    exchangeid::Identity m_phoneBookFrom; // ...this exchange (a link alone: its date not held)
    QStringList m_phoneBookFile; // the values of the last phone-book file written or read
    std::array<CInternoData, kExtensions> m_interni;
    QPointer<QObject> m_mainWindow;
};

// The client's one configuration model, built on first use.
CConfigModel &theConfigModel();
