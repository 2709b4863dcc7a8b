/*
 * Keeps a telephone exchange's configuration in one process-wide model and records, for its items,
 * where their values came from. The constructor registers pointers to items in m_items; replies,
 * selections, restores and resets walk that list, and the sets m_notReceived, m_notKnown and
 * m_known and the map m_fileValues are keyed by the same pointers, so items must keep their
 * addresses. Setting the line code or the hardware string also changes the numbering plan or the
 * device globals. From these records the model derives which exchange it describes and to whom
 * phone-book edits belong.
 */
#include "model/ConfigModel.h"

#include "platform/core/ProcessWide.h"
#include "model/ClientMessages.h"
#include "model/ModelLocale.h"
#include "platform/core/AppMessage.h"

#include <algorithm>
#include <memory>

int g_lineBoardPresent[3] = {0, 0, 0};
int g_extensionPresent[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
quint8 g_intercomInterface = 0;
quint8 g_answeringMachinePresent = 0;

namespace {
// Positions in m_params, not the codes found in replies: ParseReply matches an item by its code
// and then compares its address with these positions.
constexpr int kParamAreaPrefix = 1;
constexpr int kParamLineCode = 17;
constexpr int kParamNightCommand = 31;
constexpr int kParamNightHoliday = 32;
constexpr int kParamNightWeekday = 33;
constexpr int kParamFirmware = 115;
constexpr int kParamHardware = 125;
constexpr int kParamCreationDate = 117;

// An item's value as text, whatever its kind.
QString valueOf(const CProgParam &item)
{
    CProgParam copy(item);
    return copy.GetValueText();
}
constexpr int kEntryGeneralCall = 23;
} // namespace

CConfigModel &theConfigModel()
{
    static CConfigModel model;
    // The model points into itself (its item list), so it is built anew where it
    // stands; its modified flag and the boards its hardware string gave go with it.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("theConfigModel", [] {
        // Rebuilt in the same storage, so references taken from theConfigModel still name the
        // model. The main window pointer is a member and is lost here, so SetMainWindow must be
        // called again.
        std::destroy_at(&model);
        std::construct_at(&model);
        g_configModified = 0;
        std::fill(std::begin(g_lineBoardPresent), std::end(g_lineBoardPresent), 0);
        std::fill(std::begin(g_extensionPresent), std::end(g_extensionPresent), 0);
        g_intercomInterface = 0;
        g_answeringMachinePresent = 0;
    });
    return model;
}

CConfigModel::CConfigModel()
{
    // Comes first because the extension loop reads its numbers from m_pnc; the phone book must
    // likewise exist before its items are registered below.
    setupNumberingPlan();
    m_rubrica = std::make_unique<CRubricaData>(kPhoneBookEntries, 0);

    m_defaultBlackList = {QStringLiteral("144"), QStringLiteral("16"), QStringLiteral("199"),
                          QStringLiteral("4"),   QStringLiteral("5"),  QStringLiteral("8")};
    for (int k = 0; k < kExtensions; ++k) {
        CInternoData &ext = m_interni[size_t(k)];
        // Extension k is plan entry 11 + k: k = 0 gives entry 11, the text 011, number 41 and
        // device name NDEV01.
        const int entry = 11 + k;
        ext.Setup(m_pnc[size_t(entry)].first, QStringLiteral("0%1").arg(entry), QStringLiteral("NAME"),
                  QString::asprintf("NDEV%02d", k + 1));
        ext.SetPresent(1);
        // Default secondary password: the extension's number repeated to four digits.
        QString number = m_pnc[size_t(entry)].first;
        QString password;
        // 41 becomes 4141; a three-digit 123 would grow to 123123 and be cut to 1231. The test for
        // an empty number keeps the loop from running forever.
        while (!number.isEmpty() && password.size() < 4)
            password += number;
        password.truncate(4);
        ext.SetSecondaryPassword(password);
        ext.InitSecondaryPassword(password);
        ext.SetAllModified(false);
    }

    setupGeneralParams();
    m_classi.RegisterItems(m_items);
    m_citofono.RegisterItems(m_items);
    m_gestori.RegisterItems(m_items);
    m_rubrica->RegisterItems(m_items);
    // Goes by item kind first: item 0 of the twelve extensions, then item 1 of the twelve, and so
    // on.
    for (int k = 0; k < CInternoData::kItems; ++k)
        for (CInternoData &ext : m_interni)
            ext.RegisterItem(m_items, k);

    // Codes whose replies carry an index after the code, so one code can stand for several items;
    // ParseReply needs both parts to find the right one.
    m_indexedCodes = {QStringLiteral("390"), QStringLiteral("400"), QStringLiteral("410"), QStringLiteral("420"),
                      QStringLiteral("430"), QStringLiteral("440"), QStringLiteral("500"), QStringLiteral("501"),
                      QStringLiteral("510"), QStringLiteral("520"), QStringLiteral("530"), QStringLiteral("550"),
                      QStringLiteral("551"), QStringLiteral("690"), QStringLiteral("930"), QStringLiteral("NAME")};
    for (int i = 1; i <= 3; ++i)
        for (int j = 0; j <= 1; ++j) {
            m_indexedCodes << QStringLiteral("81%1%2").arg(i).arg(j);
            m_indexedCodes << QStringLiteral("82%1%2").arg(i).arg(j);
        }

    LoadKnownPrefixes();
}

CConfigModel::~CConfigModel()
{
    m_rubrica.reset();
    ClearProviders();
    ClearKnownPrefixes();
}

// Numbers are kept in the PABX form, where A, B and C stand for *, P and #: C641 is shown as #641.
// The positions are fixed, since the list methods and followLineCode address entries by index.
void CConfigModel::setupNumberingPlan()
{
    const auto e = [this](int n, const QString &number, const QString &description) {
        m_pnc[size_t(n)] = {number, description};
    };
    const QString reserved = QStringLiteral("Reserved PABX");
    e(0, QString(), reserved);
    e(1, QStringLiteral("38"), QStringLiteral("Risposta per assente"));
    e(2, QStringLiteral("328"), QStringLiteral("Paging"));
    e(3, QStringLiteral("2"), QStringLiteral("Inclusione"));
    e(4, QStringLiteral("78"), QStringLiteral("Conferenza a 3"));
    e(5, QStringLiteral("9"), QStringLiteral("Palleggio"));
    e(6, QStringLiteral("30"), QStringLiteral("Prenotazione su occupato"));
    e(7, QStringLiteral("33"), QStringLiteral("Flash su Linea"));
    e(8, QStringLiteral("31"), QStringLiteral("Parcheggio e Ripresa"));
    e(9, QStringLiteral("C641"), QStringLiteral("Cattura chiamata fax/segreteria"));
    e(10, QStringLiteral("34"), QStringLiteral("Numero citofono"));
    for (int i = 0; i < 12; ++i)
        e(11 + i, QString::number(41 + i), QStringLiteral("Interno %1").arg(41 + i));
    e(23, QStringLiteral("40"), QStringLiteral("Chiamata Generale"));
    for (int i = 0; i < 7; ++i)
        e(24 + i, QString::number(731 + i), QStringLiteral("Gruppo %1").arg(i + 1));
    e(31, QStringLiteral("0"), QStringLiteral("Impegno prima linea libera"));
    e(32, QStringLiteral("80"), QStringLiteral("Impegno prima linea privata libera"));
    for (int i = 0; i < 3; ++i)
        e(33 + i, QString::number(81 + i), QStringLiteral("Impegno Linea Urbana %1").arg(i + 1));
    e(36, QStringLiteral("C615"), QStringLiteral("Codice Superamento Classi"));
    e(37, QStringLiteral("C610"), QStringLiteral("Deviazione Manuale"));
    e(38, QStringLiteral("35"), QStringLiteral("Apriporta Automatico"));
    e(39, QStringLiteral("36"), QStringLiteral("Chiamata a centralino citofonico CCC"));
    e(40, QString(), reserved);
    e(41, QStringLiteral("55"), QStringLiteral("Codice attuatore 1"));
    e(42, QStringLiteral("37"), QStringLiteral("Codice attuatore 4"));
    for (int i = 0; i < 3; ++i)
        e(43 + i, QString::number(351 + i), QStringLiteral("Apriporta %1").arg(i + 1));
    e(46, QString(), reserved);
    e(47, QStringLiteral("C650"), QStringLiteral("Interroga Ora"));
    e(48, QStringLiteral("C631"), QStringLiteral("Attiva Seguimi Citofonico (seg. da codice linea)"));
    e(49, QStringLiteral("C630"), QStringLiteral("Disattiva Seguimi Citofonico"));
    e(50, QStringLiteral("C632"), QStringLiteral("Interroga Seguimi Citofonico"));
    e(51, QStringLiteral("C671"), QStringLiteral("Attiva Dev.Est.(seg. da codice linea)"));
    e(52, QStringLiteral("C670"), QStringLiteral("Disattiva Dev. Esterna"));
    e(53, QStringLiteral("C672"), QStringLiteral("Interroga Deviazione Esterna"));
    e(54, QStringLiteral("C661"), QStringLiteral("Attiva trasferimento di chiamata (seg. da codice linea)"));
    e(55, QStringLiteral("C660"), QStringLiteral("Disattiva trasferimento di chiamata"));
    e(56, QStringLiteral("C662"), QStringLiteral("Interroga trasferimento di chiamata"));
    e(57, QStringLiteral("C620"), QStringLiteral("Disattiva Avviso messaggi in segreteria"));
    e(58, QStringLiteral("C621"), QStringLiteral("Attiva Avviso messaggi in segreteria"));
    e(59, QStringLiteral("C622"), QStringLiteral("Interroga Avviso messaggi in segreteria"));
    e(60, QStringLiteral("C624"), QStringLiteral("Attiva Servizio Notte"));
    e(61, QStringLiteral("C623"), QStringLiteral("Disattiva Servizio Notte"));
    e(62, QStringLiteral("C628"), QStringLiteral("Interroga Servizio Notte"));
    e(63, QStringLiteral("C625"), QStringLiteral("Verifica mod. funz. servizio notte"));
    e(64, QStringLiteral("320"), QStringLiteral("Disattiva Non Disturbare"));
    e(65, QStringLiteral("321"), QStringLiteral("Attiva Non Disturbare"));
    e(66, QStringLiteral("322"), QStringLiteral("Impostazione Non Disturbare"));
    e(67, QStringLiteral("323"), QStringLiteral("Attiva e utilizza Room Monitor"));
    e(68, QStringLiteral("324"), QStringLiteral("Impostazioni Sveglia"));
    e(69, QStringLiteral("326"), QStringLiteral("Deviazione Immediata"));
    e(70, QStringLiteral("325"), QStringLiteral("Deviazione a Tempo"));
    e(71, QStringLiteral("327"), QStringLiteral("Deviazione su Occupato"));
    e(72, QStringLiteral("C627"), QStringLiteral("Seguimi"));
    e(73, QStringLiteral("39"), QStringLiteral("Richiama Rubrica"));
    e(74, QStringLiteral("C770"), QStringLiteral("Disattiva Posto operatore"));
    e(75, QStringLiteral("C771"), QStringLiteral("Attiva Posto operatore"));
    for (int n = 76; n <= 85; ++n)
        e(n, QString(), reserved);
    e(86, QStringLiteral("C792"), QStringLiteral("Call Back (seg. Numero1*Numero2*Durata#)"));
    e(87, QStringLiteral("C900"), QStringLiteral("Test alimentazione + presenza schede"));
    e(88, QStringLiteral("C901"), QStringLiteral("Test relay"));
    e(89, QStringLiteral("C34"), QStringLiteral("Autoinserzione"));
}

// ------------------------------------------------------- general parameters

CGeneralParam CConfigModel::GetParam(int n)
{
    if (n < 0 || n >= kGeneralParams)
        return CGeneralParam();
    CGeneralParam &p = m_params[size_t(n)];
    // p is a reference, so 9999 is replaced by an empty value in the model itself, not only in the
    // returned copy.
    if ((n == kParamNightHoliday || n == kParamNightWeekday) && p.GetValue() == QStringLiteral("9999"))
        p.SetValue(QString());
    // Returned by value: its address is not the one in m_known or m_notReceived, so the copy
    // cannot be used to ask IsKnown or WasNotReceived.
    return p;
}

// Entry 5 takes whichever of 0 and 9 the line code leaves free: line code 0 gives 9, and 9 or
// another value gives 0. Without it entries 5 and 31 could hold the same number.
void CConfigModel::followLineCode(const QString &value)
{
    m_pnc[31].first = value;
    m_pnc[5].first = value == QStringLiteral("0") ? QStringLiteral("9") : QStringLiteral("0");
}

// Reads the hardware string by position. 110x100000000000x10 sets the line boards to 1, 1, 0,
// extension flag 0 alone, the intercom interface to 1 and the answering machine to 0; positions 3
// and 16 have no effect.
void CConfigModel::applyHardware(const QString &value)
{
    // Characters past the nineteenth are ignored, and a shorter string leaves the flags it does
    // not reach at their former values.
    const qsizetype n = std::min<qsizetype>(value.size(), 19);
    for (qsizetype p = 0; p < n; ++p) {
        const QChar c = value[p];
        const int digit = c.isDigit() ? c.digitValue() : 0;
        if (p <= 2)
            g_lineBoardPresent[p] = c == u'1' ? 1 : 0;
        else if (p >= 4 && p <= 15)
            g_extensionPresent[p - 4] = c == u'1' ? 1 : 0;
        else if (p == 17)
            g_intercomInterface = quint8(digit);
        else if (p == 18)
            g_answeringMachinePresent = quint8(digit);
    }
    // Posted even when the string is the same as before. SetParam stores the new text only after
    // this method returns.
    platform::PostAppMessage(m_mainWindow, WM_MODEL_CHANGED, 0, 0);
}

// Side effects run before the comparison, so giving the current value again still refreshes the
// area prefix, the plan entries or the device flags. A number out of range gives 0.
int CConfigModel::SetParam(int n, const QString &value)
{
    if (n < 0 || n >= kGeneralParams)
        return 0;
    if (n == kParamAreaPrefix)
        areaPrefix = value;
    else if (n == kParamLineCode)
        followLineCode(value);
    else if (n == kParamHardware)
        applyHardware(value);
    CGeneralParam &p = m_params[size_t(n)];
    if (p.ValueDiffers(value)) {
        p.SetValue(value);
        p.SetModified(true);
    }
    return 1;
}

// Keeps the state as given, but only 1 marks the command for sending; another value takes a
// pending mark back.
void CConfigModel::SetNightServiceCommand(int state)
{
    CGeneralParam &p = m_params[kParamNightCommand];
    p.sendState = state;
    p.SetPendingSend(state == 1 ? 1 : 0);
}

int CConfigModel::GetNightServiceCommand() const
{
    return m_params[kParamNightCommand].sendState;
}

// ------------------------------------------------------------ items, replies

bool CConfigModel::IsExtensionCode(QStringView code) const
{
    for (const QString &c : m_indexedCodes)
        if (c == code)
            return true;
    return false;
}

// Stores a reply's value in the item it names, and gives 1 even when no item matches. The records
// of origin are not touched: a value parsed here stays unvouched until NoteReceived or NoteSettled
// is called.
int CConfigModel::ParseReply(const QString &reply)
{
    if (reply.isEmpty() || (!reply.startsWith(u'*') && !reply.endsWith(u'#')))
        return 0;
    const QStringView r(reply);
    qsizetype codeEnd = r.indexOf(u'*', 1);
    if (codeEnd < 0)
        codeEnd = r.size();
    const QStringView code = r.mid(1, codeEnd - 1);
    if (IsExtensionCode(code)) {
        QStringView index;
        if (codeEnd < r.size()) {
            // For *400*011*7# codeEnd is 4 and indexEnd 8, which leaves 400 as code and 011 as
            // index; the item then gets the whole reply.
            qsizetype indexEnd = r.indexOf(u'*', codeEnd + 1);
            if (indexEnd < 0)
                indexEnd = r.size();
            index = r.mid(codeEnd + 1, indexEnd - codeEnd - 1);
        }
        for (CProgParam *item : m_items) {
            if (item->Code() == code && item->Index() == index) {
                item->ParseReply(reply);
                break;
            }
        }
        return 1;
    }
    for (CProgParam *item : m_items) {
        if (item->Code() != code)
            continue;
        item->ParseReply(reply);
        // The same follow-up as in SetParam, needed here because the item was filled directly.
        if (item == &m_params[kParamLineCode])
            followLineCode(m_params[kParamLineCode].GetValue());
        else if (item == &m_params[kParamAreaPrefix])
            areaPrefix = m_params[kParamAreaPrefix].GetValue();
        break;
    }
    return 1;
}

bool CConfigModel::SelectItems(ProgParamList &out, quint8 passwordLimit, int allLevels, const QString &indexFilter,
                               quint32 sectionMask) const
{
    QString index;
    for (CProgParam *item : m_items) {
        // Skips an item with any section bit outside the mask: with mask 3, an item of 1 or 3
        // passes and one of 6 does not, although they share a bit.
        if (item->GetSectionMask() & ~sectionMask)
            continue;
        if (!allLevels && item->GetPasswordLevel() > int(passwordLimit))
            continue;
        if (!indexFilter.isEmpty()) {
            item->CopyIndex(index);
            if (index != indexFilter)
                continue;
        }
        // Appends without clearing, so the result is also true when the caller's list already had
        // entries.
        out.push_back(item);
    }
    return !out.empty();
}

int CConfigModel::RestoreSavedValues(quint32 sectionMask)
{
    // The phone book's edits go with it: the user was asked before.
    if (sectionMask & section::PhoneBook)
        forgetPhoneBookOrigin();
    for (CProgParam *item : m_items)
        if (!(item->GetSectionMask() & ~sectionMask)) {
            item->RestoreSavedValue();
            m_notReceived.remove(item);
            m_notKnown.remove(item);
            m_known.remove(item);
            m_fileValues.remove(item);
        }
    return 1;
}

// Works on the same items as RestoreSavedValues but leaves their values alone: just the modified
// flag and the records go.
void CConfigModel::NoteReset(quint32 sectionMask)
{
    if (sectionMask & section::PhoneBook)
        forgetPhoneBookOrigin();
    for (CProgParam *item : m_items)
        if (!(item->GetSectionMask() & ~sectionMask)) {
            item->SetModified(false);
            m_notReceived.remove(item);
            m_notKnown.remove(item);
            m_known.remove(item);
            m_fileValues.remove(item);
        }
}

void CConfigModel::NoteReceived(const ProgParamList &selected, const QSet<const CProgParam *> &missing,
                                const exchangeid::Line &over)
{
    bool dated = false;
    bool phoneBook = false;
    for (const CProgParam *item : selected) {
        if (missing.contains(item)) {
            NoteNotReceived(item);
            continue;
        }
        NoteSettled(item);
        dated = dated || item == &m_params[kParamCreationDate];
        phoneBook = phoneBook || IsPhoneBookItem(item);
    }
    // Must follow the loop: NoteSettled empties m_identityLine when it meets the creation date.
    if (dated)
        m_identityLine = over;
    if (!phoneBook)
        return;
    // The book is that exchange's: named by the configuration's date when the date came
    // by the same link, else known only by the link.
    m_phoneBookReceived = true;
    // Read after m_identityLine is set, since the identity carries that link. If the date came
    // earlier and the phone book comes now by the same link, the book gets the full identity; by
    // another link it gets that link alone.
    const exchangeid::Identity configuration = ExchangeIdentity();
    if (dated || (!over.IsNone() && configuration.line == over))
        m_phoneBookFrom = configuration;
    else
        m_phoneBookFrom = exchangeid::Identity{{}, {}, {}, over};
}

void CConfigModel::NoteSettled(const CProgParam *item)
{
    // A date settled by anything but a receive (which then names its link) came by no link.
    if (item == &m_params[kParamCreationDate])
        m_identityLine = {};
    // Leaves the item known and in none of the other three records; NoteLoaded therefore has to
    // come after this call, or its note is lost.
    m_notReceived.remove(item);
    m_notKnown.remove(item);
    m_known.insert(item);
    m_fileValues.remove(item);
}

void CConfigModel::NoteLoaded(const CProgParam *item)
{
    // Keeps the text as it is now, so a later edit is noticed by comparison in HoldsFileValue
    // without the editor reporting it.
    m_fileValues.insert(item, valueOf(*item));
}

bool CConfigModel::HoldsFileValue(const CProgParam *item) const
{
    const auto it = m_fileValues.constFind(item);
    return it != m_fileValues.cend() && *it == valueOf(*item);
}

void CConfigModel::Forget(CProgParam *item)
{
    item->RestoreSavedValue();
    item->SetModified(false);
    m_notReceived.remove(item);
    m_notKnown.remove(item);
    m_known.remove(item);
    m_fileValues.remove(item);
}

// m_known is left alone, so an item once known can also be marked as not received;
// ExchangeIdentity tests both for that reason. Removal from m_notKnown makes the item count in
// NotReceivedCount.
void CConfigModel::NoteNotReceived(const CProgParam *item)
{
    m_notReceived.insert(item);
    m_notKnown.remove(item);
    m_fileValues.remove(item);
}

// Goes into both sets, which keeps m_notKnown a subset of m_notReceived. NotReceivedCount relies
// on it: 5 entries there and 2 here give 3.
void CConfigModel::NoteNotKnown(const CProgParam *item)
{
    m_notReceived.insert(item);
    m_notKnown.insert(item);
}

void CConfigModel::SetAllModified(bool modified)
{
    for (CGeneralParam &p : m_params)
        p.SetModified(modified);
    m_rubrica->SetAllModified(modified);
    m_gestori.SetAllModified(modified);
    m_citofono.SetAllModified(modified);
    m_classi.SetAllModified(modified);
    for (CInternoData &ext : m_interni)
        ext.SetAllModified(modified);
}

// ---------------------------------------------------------------- phone book

namespace {
// Lists number and note of each entry in turn, so entry i is at 2i and 2i + 1. Modified flags are
// not part of it: two books with the same texts compare equal.
QStringList phoneBookValues(const CRubricaData &book)
{
    QStringList out;
    for (int i = 0; i < book.GetCount(); ++i) {
        RubricaEntry entry;
        book.GetEntry(i, entry);
        out << entry.number.GetValueText() << entry.note.GetValueText();
    }
    return out;
}
} // namespace

bool CConfigModel::IsPhoneBookItem(const CProgParam *item)
{
    // Equality, not a bit test: an item that also belongs to another section is no phone-book
    // item.
    return item->GetSectionMask() == section::PhoneBook;
}

void CConfigModel::NotePhoneBookFile(const CRubricaData &book)
{
    m_phoneBookFile = phoneBookValues(book);
}

void CConfigModel::forgetPhoneBookOrigin()
{
    m_phoneBookEdited = false;
    m_phoneBookOwner = {};
    m_phoneBookReceived = false;
    m_phoneBookFrom = {};
}

// Equal identities pass without asking Compare, so two empty ones leave the owner empty. With
// nothing waiting the former owner is simply replaced.
void CConfigModel::NotePhoneBookEdited(bool othersWaiting)
{
    const exchangeid::Identity made = m_phoneBookReceived ? m_phoneBookFrom : ExchangeIdentity();
    // Edits over those of another exchange, or of one not known to be the same, belong
    // to neither.
    if (!othersWaiting)
        m_phoneBookOwner = made;
    else if (m_phoneBookOwner != made && exchangeid::Compare(m_phoneBookOwner, made) != exchangeid::Verdict::Same)
        m_phoneBookOwner = {};
    m_phoneBookEdited = true;
}

int CConfigModel::PendingPhoneBookEntries() const
{
    int count = 0;
    for (int i = 0; i < m_rubrica->GetCount(); ++i) {
        RubricaEntry entry;
        m_rubrica->GetEntry(i, entry);
        count += entry.number.IsModified() || entry.note.IsModified() ? 1 : 0;
    }
    return count;
}

exchangeid::Identity CConfigModel::ExchangeIdentity() const
{
    // Only what a receive or a file vouches for: a value parsed in passing, left out of
    // the last receive, marked by a file or left at its factory "xxxx" says nothing of an
    // exchange.
    const auto held = [this](int n) {
        const CGeneralParam &item = m_params[size_t(n)];
        const QString value = item.GetValue();
        const bool vouched = IsKnown(&item) && !WasNotReceived(&item);
        return vouched && value != QStringLiteral("xxxx") ? value : QString();
    };
    exchangeid::Identity identity;
    identity.created = held(kParamCreationDate);
    if (identity.created.isEmpty())
        return {};
    identity.version = held(kParamFirmware);
    identity.hardware = held(kParamHardware);
    identity.line = m_identityLine;
    return identity;
}

bool CConfigModel::HasUnkeptPhoneBookEdits() const
{
    if (!m_phoneBookEdited)
        return false;
    // Sent (the exchange took every entry) or received over: nothing waits.
    const bool waiting = std::any_of(m_items.begin(), m_items.end(), [](const CProgParam *item) {
        return IsPhoneBookItem(item) && item->IsModified();
    });
    // m_phoneBookFile is empty until a file is noted, so a book with entries then differs. An edit
    // that brings back the file's texts counts as kept.
    return waiting && phoneBookValues(*m_rubrica) != m_phoneBookFile;
}

// The first item with that code and index decides; a pair no item has gives false.
bool CConfigModel::IsValueUnknown(const QString &code, const QString &index) const
{
    for (const CProgParam *item : m_items)
        if (item->Code() == code && item->Index() == index)
            return WasNotReceived(item) && !item->IsModified();
    return false;
}

// -------------------------------------------------------------- section copies

int CConfigModel::SetRubrica(const CRubricaData &data)
{
    *m_rubrica = data;
    return 1;
}

int CConfigModel::SetCitofono(const CCitofonoData &data)
{
    m_citofono = data;
    return 1;
}

int CConfigModel::SetClassi(const CClassiData &data)
{
    m_classi = data;
    return 1;
}

int CConfigModel::SetGestori(const CGestoriData &data)
{
    m_gestori = data;
    return 1;
}

CInternoData CConfigModel::GetInterno(int i) const
{
    if (i < 0 || i >= kExtensions)
        return CInternoData();
    return m_interni[size_t(i)];
}

int CConfigModel::SetInterno(const CInternoData &data, int i)
{
    if (i < 0 || i >= kExtensions)
        return 0;
    m_interni[size_t(i)] = data;
    return 1;
}

// ---------------------------------------------------------------------- lists

QStringList *CConfigModel::GetExtensionNumberList()
{
    // The caller gets a pointer to a member, so the model keeps ownership and the next call
    // replaces the contents.
    m_extensionNumbers.clear();
    for (int n = 11; n <= 22; ++n)
        m_extensionNumbers << DecodeDialString(m_pnc[size_t(n)].first);
    return &m_extensionNumbers;
}

QStringList *CConfigModel::GetGroupNumberList(int withGeneralCall)
{
    m_groupNumbers.clear();
    // Begins at entry 23 with the general call, giving eight numbers, or at 24 with the seven
    // groups alone.
    for (int n = withGeneralCall ? kEntryGeneralCall : 24; n <= 30; ++n)
        m_groupNumbers << DecodeDialString(m_pnc[size_t(n)].first);
    return &m_groupNumbers;
}

QStringList *CConfigModel::GetLineCodeList()
{
    m_lineCodes.clear();
    for (int n = 33; n <= 35; ++n)
        m_lineCodes << DecodeDialString(m_pnc[size_t(n)].first);
    return &m_lineCodes;
}

// ------------------------------------------------------------ numbering plan

bool CConfigModel::GetPncNumber(int entry, QString *out) const
{
    if (!out || entry < 0 || entry >= kPncEntries)
        return false;
    *out = m_pnc[size_t(entry)].first;
    return true;
}

// A bad entry gives an empty string, because GetPncNumber then leaves number untouched. The text
// stays in PABX form.
QString CConfigModel::GetPncNumberText(int entry) const
{
    QString number;
    GetPncNumber(entry, &number);
    return number;
}

QString CConfigModel::GetPncDescription(int entry) const
{
    if (entry < 0 || entry >= kPncEntries)
        return {};
    return m_pnc[size_t(entry)].second;
}

// Expects the number in PABX form: C641 finds entry 9, while #641 finds nothing. The first match
// wins, so an empty number gives 0, the first reserved entry.
int CConfigModel::FindPncIndex(const QString &number) const
{
    for (int i = 0; i < kPncEntries; ++i)
        if (EncodeDialString(m_pnc[size_t(i)].first) == number)
            return i;
    return -1;
}

// 011 names entry 11 and is shown as that entry's number, 41 by default. 023 also starts with 0,
// so the general call is tested first to get its label, Tutti(40) if untranslated.
QString CConfigModel::FormatDestination(const QString &destination) const
{
    if (destination.isEmpty())
        return {};
    // The general call shows the number the plan gives it.
    if (destination == QStringLiteral("0%1").arg(kEntryGeneralCall))
        return QStringLiteral("%1(%2)").arg(model::Translate(QStringLiteral("Tutti")), GetPncNumberText(kEntryGeneralCall));
    if (destination == QStringLiteral("99"))
        return QStringLiteral("%1(%2)").arg(model::Translate(QStringLiteral("Termina conversazione")), destination);
    if (destination.startsWith(u'0'))
        return GetPncNumberText(CProgParam::LeadingInt(destination));
    return destination;
}

// #641 becomes C641. Text already encoded passes unchanged, since A, B and C are not replaced, so
// encoding twice does no harm.
QString CConfigModel::EncodeDialString(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'*')
            c = u'A';
        else if (c == u'P')
            c = u'B';
        else if (c == u'#')
            c = u'C';
    }
    return out;
}

QString CConfigModel::DecodeDialString(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'A')
            c = u'*';
        else if (c == u'B')
            c = u'P';
        else if (c == u'C')
            c = u'#';
    }
    return out;
}

// ------------------------------------------------------------------- devices

int CConfigModel::IsLinePresent(int board) const
{
    // Reads m_linePresent, which SetLinePresent fills; applyHardware writes g_lineBoardPresent
    // instead. A board outside 0 to 2 counts as absent.
    return board >= 0 && board < 3 ? m_linePresent[board] : 0;
}

int CConfigModel::SetLinePresent(int board, int present)
{
    if (board < 0 || board >= 3)
        return 0;
    m_linePresent[board] = present;
    return 1;
}
