/*
 * Holds the PABX settings of four sections, the intercom, the providers, the classes and the
 * system phone book, as items with their codes, and checks new values before they are stored. Each
 * constructor names its items and then gives them factory values, which also makes them text
 * items, except for the follow-me ring, a byte. A setter that accepts a value marks the item only
 * when the value differs from the stored one. RegisterItems hands out pointers to the items
 * themselves, so a section has to stay in place for as long as such a list is used.
 */
#include "model/SectionData.h"

namespace {

// Sets what names an item but neither its value nor its kind: until a factory value is set it is
// still the byte item its constructor made.
void setupItem(CProgParam &item, const QString &code, quint32 mask, int level, int type,
               const QString &description)
{
    item.SetCode(code);
    item.SetIndex(QString());
    item.SetSectionMask(mask);
    item.SetPasswordLevel(level);
    item.SetDescription(description);
    item.SetMessageType(type);
}

// An empty text passes, so isFlags compares the length first.
bool onlyDigitsIn(const QString &value, QChar low, QChar high)
{
    for (QChar c : value)
        if (c < low || c > high)
            return false;
    return true;
}

bool isFlags(const QString &value, int length)
{
    return value.size() == length && onlyDigitsIn(value, u'0', u'1');
}

} // namespace

// Returns true also when nothing changed, so a setter can pass the result on: false from a setter
// then means refused, not unchanged. An equal text leaves the mark as it was.
bool StoreItemText(CProgParam &item, const QString &value)
{
    if (item.StringDiffers(value)) {
        item.SetString(value);
        item.SetModified(true);
    }
    return true;
}

// ------------------------------------------------------------- CCitofonoData

CCitofonoData::CCitofonoData()
{
    const quint32 m = section::Intercom;
    setupItem(m_followMeNote, QStringLiteral("NSCITO"), m, 2, 3, QStringLiteral("Note Seguimi Citofonico"));
    // Timer i is for relay i + 2: index 0 has code 472 and relay 2, index 2 has code 474 and relay
    // 4.
    for (int i = 0; i < 3; ++i)
        setupItem(m_relayTimers[i], QString::number(472 + i), m, 2, 1,
                  QStringLiteral("Temporizzazione relay attuatore %1").arg(i + 2));
    setupItem(m_relay1Mode, QStringLiteral("461"), m, 2, 1, QStringLiteral("Modalità funzionamento relay 1"));
    setupItem(m_relay4Mode, QStringLiteral("464"), m, 2, 1, QStringLiteral("Modalità funzionamento relay 4"));
    setupItem(m_callDuration, QStringLiteral("490"), m, 2, 1, QStringLiteral("Durata chiamata citofonica"));
    setupItem(m_followMeEnable, QStringLiteral("580"), m, 1, 1, QStringLiteral("Attiva seguimi citofonico"));
    setupItem(m_followMeNumber, QStringLiteral("581"), m, 2, 1, QStringLiteral("Numero Seguimi Citofonico"));
    setupItem(m_followMeRing, QStringLiteral("582"), m, 1, 1, QStringLiteral("Campanello seguimi citofonico"));
    SetDefaults();
}

CCitofonoData::CCitofonoData(const CCitofonoData &other)
{
    *this = other;
}

CCitofonoData &CCitofonoData::operator=(const CCitofonoData &other)
{
    // Each item is assigned in place, so pointers given out by RegisterItems go on naming this
    // section's items. The modified marks come over with the values.
    m_present = other.m_present;
    m_followMeNote.Assign(other.m_followMeNote);
    for (int i = 0; i < 3; ++i)
        m_relayTimers[i].Assign(other.m_relayTimers[i]);
    m_relay1Mode.Assign(other.m_relay1Mode);
    m_relay4Mode.Assign(other.m_relay4Mode);
    m_callDuration.Assign(other.m_callDuration);
    m_followMeEnable.Assign(other.m_followMeEnable);
    m_followMeNumber.Assign(other.m_followMeNumber);
    m_followMeRing.Assign(other.m_followMeRing);
    return *this;
}

bool CCitofonoData::SetCallDuration(QString &value)
{
    // The caller's text is replaced by the plain number, so " 07" comes back as "7" and equal
    // durations compare as equal texts. Outside 0 to 60 both the text and the item are left alone.
    const int seconds = CProgParam::LeadingInt(value);
    if (seconds < 0 || seconds > 60)
        return false;
    value = QString::number(seconds);
    return StoreItemText(m_callDuration, value);
}

bool CCitofonoData::SetFollowMeEnable(const QString &value)
{
    return value.size() <= 2 && StoreItemText(m_followMeEnable, value);
}

bool CCitofonoData::SetFollowMeNumber(const QString &value)
{
    return value.size() <= 26 && StoreItemText(m_followMeNumber, value);
}

// This item holds a byte, so it is compared and stored as one instead of going through
// StoreItemText, which would turn it into a text item.
bool CCitofonoData::SetFollowMeRing(quint8 value)
{
    if (value < 1 || value > 3)
        return false;
    if (m_followMeRing.ByteDiffers(value)) {
        m_followMeRing.SetByte(value);
        m_followMeRing.SetModified(true);
    }
    return true;
}

bool CCitofonoData::SetFollowMeNote(const QString &value)
{
    return value.size() <= 30 && StoreItemText(m_followMeNote, value);
}

CProgParamValue CCitofonoData::GetRelayMode(quint8 selector) const
{
    // Any selector other than 1 means relay 4. The result is a copy: changing it does not change
    // the section.
    return selector == 1 ? m_relay1Mode : m_relay4Mode;
}

bool CCitofonoData::SetRelayMode(const QString &value, quint8 selector)
{
    // Compared as text, as the settings are held: "1" <= value <= "3".
    if (value < QStringLiteral("1") || value > QStringLiteral("3"))
        return false;
    return StoreItemText(selector == 1 ? m_relay1Mode : m_relay4Mode, value);
}

CProgParamValue CCitofonoData::GetRelayTimer(int index) const
{
    if (index < 0 || index > 2)
        return CProgParamValue();
    return m_relayTimers[index];
}

bool CCitofonoData::SetRelayTimer(const QString &value, int index)
{
    if (index < 0 || index > 2)
        return false;
    return StoreItemText(m_relayTimers[index], value);
}

// The factory calls overwrite the current values too, so edits are lost here. The marks are
// cleared last because those calls leave them as they were.
void CCitofonoData::SetDefaults()
{
    m_callDuration.SetFactoryString(QStringLiteral("10"));
    m_relay1Mode.SetFactoryString(QStringLiteral("1"));
    m_relay4Mode.SetFactoryString(QStringLiteral("1"));
    for (auto &t : m_relayTimers)
        t.SetFactoryString(QStringLiteral("1"));
    m_followMeNote.SetFactoryString(QString());
    m_followMeEnable.SetFactoryString(QString());
    m_followMeNumber.SetFactoryString(QString());
    m_followMeRing.SetFactoryByte(1);
    SetAllModified(false);
}

// With true this also raises g_configModified through SetModified; with false that flag stays as
// it is.
void CCitofonoData::SetAllModified(bool modified)
{
    for (CProgParam *item : std::initializer_list<CProgParam *>{
             &m_followMeNote, &m_relayTimers[0], &m_relayTimers[1], &m_relayTimers[2], &m_relay1Mode,
             &m_relay4Mode, &m_callDuration, &m_followMeEnable, &m_followMeNumber, &m_followMeRing})
        item->SetModified(modified);
}

void CCitofonoData::RegisterItems(ProgParamList &list)
{
    // Appends to what the list already holds. The pointers are to this section's own members and
    // must not be used after it is gone.
    list.insert(list.end(), {&m_callDuration, &m_followMeNumber, &m_followMeNote, &m_followMeEnable,
                             &m_followMeRing, &m_relay1Mode, &m_relay4Mode, &m_relayTimers[0],
                             &m_relayTimers[1], &m_relayTimers[2]});
}

// -------------------------------------------------------------- CGestoriData

CGestoriData::CGestoriData()
{
    for (int k = 0; k < kProviders; ++k) {
        setupItem(m_providers[k], QStringLiteral("800%1").arg(k), section::Providers, 2, 1,
                  QStringLiteral("Gestori abilitati"));
        // Prefix codes use k + 1 as the third digit: prefix 2 of provider 1 is "8022". Without the
        // + 1 the prefixes of provider 0 would take the codes "8000", "8001" and so on, which
        // belong to the providers.
        for (int j = 0; j < kPrefixes; ++j)
            setupItem(m_prefixes[k][j], QStringLiteral("80%1%2").arg(k + 1).arg(j), section::Providers, 2,
                      1, QStringLiteral("Prefissi abilitati dei gestori"));
    }
    SetDefaults();
}

CGestoriData &CGestoriData::operator=(const CGestoriData &other)
{
    for (int k = 0; k < kProviders; ++k) {
        m_providers[k].Assign(other.m_providers[k]);
        for (int j = 0; j < kPrefixes; ++j)
            m_prefixes[k][j].Assign(other.m_prefixes[k][j]);
    }
    return *this;
}

CProgParamValue CGestoriData::GetProvider(int provider) const
{
    if (provider < 0 || provider >= kProviders)
        return CProgParamValue();
    return m_providers[provider];
}

bool CGestoriData::SetProvider(const QString &value, int provider)
{
    // A text of one character is refused, while an empty one is accepted and empties the provider.
    if (provider < 0 || provider >= kProviders || value.size() == 1)
        return false;
    return StoreItemText(m_providers[provider], value);
}

CProgParamValue CGestoriData::GetPrefix(int provider, int prefix) const
{
    if (provider < 0 || provider >= kProviders || prefix < 0 || prefix >= kPrefixes)
        return CProgParamValue();
    return m_prefixes[provider][prefix];
}

bool CGestoriData::SetPrefix(const QString &value, int provider, int prefix)
{
    if (provider < 0 || provider >= kProviders || prefix < 0 || prefix >= kPrefixes || value.size() > 4)
        return false;
    return StoreItemText(m_prefixes[provider][prefix], value);
}

void CGestoriData::SetDefaults()
{
    for (int k = 0; k < kProviders; ++k) {
        m_providers[k].SetFactoryString(QString());
        for (auto &p : m_prefixes[k])
            p.SetFactoryString(QString());
    }
    SetAllModified(false);
}

void CGestoriData::SetAllModified(bool modified)
{
    for (int k = 0; k < kProviders; ++k) {
        m_providers[k].SetModified(modified);
        for (auto &p : m_prefixes[k])
            p.SetModified(modified);
    }
}

void CGestoriData::RegisterItems(ProgParamList &list)
{
    // Providers come first, then the prefixes, provider by provider.
    for (auto &p : m_providers)
        list.push_back(&p);
    for (int k = 0; k < kProviders; ++k)
        for (auto &p : m_prefixes[k])
            list.push_back(&p);
}

// --------------------------------------------------------------- CClassiData

namespace {
// One row a class: 12 flags for m_classes, then 6 for m_intercomClasses. SetDefaults stores them
// without the setters' checks, so a changed row must keep these lengths and hold only '0' and '1'.
const char *const kClassFactory[CClassiData::kClasses][2] = {
    {"000000000000", "000000"}, {"110000000000", "100000"}, {"111000000000", "110000"},
    {"111010000000", "111000"}, {"111110000010", "111100"}, {"111110100110", "110010"},
    {"111111100111", "110011"}, {"111111101001", "001111"}, {"111111111111", "111111"},
};
}

CClassiData::CClassiData()
{
    for (int i = 0; i < kClasses; ++i) {
        // The last digit is the class: class 3 has "4013" here and "4023" for the intercom.
        setupItem(m_classes[i], QStringLiteral("401%1").arg(i), section::Classes, 2, 1,
                  QStringLiteral("Impostazioni Classi"));
        setupItem(m_intercomClasses[i], QStringLiteral("402%1").arg(i), section::Classes, 2, 1,
                  QStringLiteral("Impostazioni Classi citofoniche"));
    }
    SetDefaults();
}

CClassiData &CClassiData::operator=(const CClassiData &other)
{
    for (int i = 0; i < kClasses; ++i) {
        m_classes[i].Assign(other.m_classes[i]);
        m_intercomClasses[i].Assign(other.m_intercomClasses[i]);
    }
    return *this;
}

CProgParamValue CClassiData::GetClassFlags(int cls) const
{
    return cls >= 0 && cls < kClasses ? m_classes[cls] : CProgParamValue();
}

bool CClassiData::SetClassFlags(const QString &value, int cls)
{
    // The text must be exactly 12 characters of '0' and '1'; a shorter one is refused, not filled
    // up.
    if (cls < 0 || cls >= kClasses || !isFlags(value, 12))
        return false;
    return StoreItemText(m_classes[cls], value);
}

CProgParamValue CClassiData::GetIntercomClassFlags(int cls) const
{
    return cls >= 0 && cls < kClasses ? m_intercomClasses[cls] : CProgParamValue();
}

bool CClassiData::SetIntercomClassFlags(const QString &value, int cls)
{
    if (cls < 0 || cls >= kClasses || !isFlags(value, 6))
        return false;
    return StoreItemText(m_intercomClasses[cls], value);
}

void CClassiData::SetDefaults()
{
    for (int i = 0; i < kClasses; ++i) {
        m_classes[i].SetFactoryString(QString::fromLatin1(kClassFactory[i][0]));
        m_intercomClasses[i].SetFactoryString(QString::fromLatin1(kClassFactory[i][1]));
    }
    SetAllModified(false);
}

void CClassiData::SetAllModified(bool modified)
{
    for (int i = 0; i < kClasses; ++i) {
        m_classes[i].SetModified(modified);
        m_intercomClasses[i].SetModified(modified);
    }
}

void CClassiData::RegisterItems(ProgParamList &list)
{
    for (auto &c : m_classes)
        list.push_back(&c);
    for (auto &c : m_intercomClasses)
        list.push_back(&c);
}

// -------------------------------------------------------------- CRubricaData

CRubricaData::CRubricaData(int count, int firstNumber) : m_firstNumber(firstNumber)
{
    // Sized once, before any item is handed out; resizing after RegisterItems could move the
    // entries and leave the list with dead pointers. A count of 0 or less gives an empty book.
    m_entries.resize(count > 0 ? size_t(count) : 0);
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // With firstNumber 5 the third entry has n = 7, code "007" for the number and "AGS007" for
        // its note. SetEntryByCode finds an entry by the first of these.
        const int n = firstNumber + int(i);
        RubricaEntry &e = m_entries[i];
        e.number.SetCode(QString::asprintf("%03d", n));
        e.number.SetSectionMask(section::PhoneBook);
        e.number.SetPasswordLevel(2);
        e.number.SetDescription(QStringLiteral("Rubrica di sistema"));
        e.number.SetMessageType(2);
        e.number.SetFactoryString(QString());
        e.note.SetCode(QString::asprintf("AGS%03d", n));
        e.note.SetSectionMask(section::PhoneBook);
        e.note.SetPasswordLevel(2);
        e.note.SetDescription(QStringLiteral("Note Rubrica di Sistema"));
        e.note.SetMessageType(3);
        e.note.SetFactoryString(QString());
    }
}

CRubricaData::CRubricaData(const CRubricaData &other)
    : searchInitialPart(other.searchInitialPart), showAllNumbers(other.showAllNumbers),
      m_firstNumber(other.m_firstNumber), m_entries(other.m_entries)
{
}

CRubricaData &CRubricaData::operator=(const CRubricaData &other)
{
    if (this == &other)
        return *this;
    // Only as many entries as this section has: the items keep their places.
    const size_t n = std::min(m_entries.size(), other.m_entries.size());
    // Entries are paired by position, not by code: from a book of 100 into one of 50 the first 50
    // are taken. Entries beyond a shorter source keep their old values.
    for (size_t i = 0; i < n; ++i) {
        m_entries[i].number.Assign(other.m_entries[i].number);
        m_entries[i].note.Assign(other.m_entries[i].note);
    }
    searchInitialPart = other.searchInitialPart;
    showAllNumbers = other.showAllNumbers;
    return *this;
}

int CRubricaData::GetEntry(int index, RubricaEntry &out) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return 0;
    out.number.Assign(m_entries[size_t(index)].number);
    out.note.Assign(m_entries[size_t(index)].note);
    return 1;
}

// Updates the first entry with that code. Number and note are compared apart, so a changed note
// does not mark the number. The argument in cannot be const, because GetValueText may write its
// text into the item.
int CRubricaData::SetEntryByCode(const QString &code, RubricaEntry &in)
{
    for (RubricaEntry &e : m_entries) {
        if (e.number.Code() != code)
            continue;
        const QString number = in.number.GetValueText();
        if (e.number.GetValueText() != number) {
            e.number.SetModified(true);
            e.number.SetString(number);
        }
        const QString note = in.note.GetValueText();
        if (e.note.GetValueText() != note) {
            e.note.SetModified(true);
            e.note.SetString(note);
        }
        return 1;
    }
    return 0;
}

// Empties the factory copies as well, so a later RestoreSavedValue also gives empty entries. The
// modified marks are left as they were.
void CRubricaData::Clear()
{
    for (RubricaEntry &e : m_entries) {
        e.number.SetFactoryString(QString());
        e.note.SetFactoryString(QString());
    }
}

void CRubricaData::SetAllModified(bool modified)
{
    for (RubricaEntry &e : m_entries) {
        e.number.SetModified(modified);
        e.note.SetModified(modified);
    }
}

void CRubricaData::RegisterItems(ProgParamList &list)
{
    // Two passes, so the list holds all the numbers before the first note.
    for (RubricaEntry &e : m_entries)
        list.push_back(&e.number);
    for (RubricaEntry &e : m_entries)
        list.push_back(&e.note);
}
