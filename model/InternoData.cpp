/*
 * Keeps the settings of one telephone extension as coded parameters, and checks new values before
 * they are stored. The constructor loads the factory values and clears the modified marks; Setup
 * then gives the items their codes and index and sets the count that RegisterItem checks before it
 * hands out pointers. Most setters test length or characters, return false without storing when
 * the test fails, and otherwise leave the storing to StoreItemText. Internal diverts are given as
 * an extension's number but stored as its position, found through the shared configuration model.
 * CopyValuesFrom carries values to another extension and leaves codes and indices alone.
 */
#include "model/InternoData.h"

#include "model/ConfigModel.h"

namespace {

// Both ends of the range are allowed. An empty string passes, so a caller that needs text has to
// check the size too.
bool charsIn(const QString &value, QChar low, QChar high)
{
    for (QChar c : value)
        if (c < low || c > high)
            return false;
    return true;
}

// With length 3, "101" passes while "10" and "102" do not.
bool isFlags(const QString &value, int length)
{
    return value.size() == length && charsIn(value, u'0', u'1');
}

// Sets what identifies and describes an item and passes no value, so the factory strings loaded by
// the constructor are not set again here.
void setupItem(CProgParam &item, const QString &code, const QString &index, const QString &defaultIndex,
               int level, int type, const QString &description)
{
    item.SetCode(code);
    item.SetIndex(index);
    item.SetDefaultIndex(defaultIndex);
    item.SetSectionMask(section::Extensions);
    item.SetPasswordLevel(level);
    item.SetMessageType(type);
    item.SetDescription(description);
}

} // namespace

// The name and the secondary password get their factory values here because SetDefaults leaves
// them out: a later return to defaults keeps both. The marks are cleared last, so that a new
// object starts with nothing to report as changed.
CInternoData::CInternoData()
{
    m_name.SetFactoryString(QString());
    m_secondaryPassword.SetFactoryString(QString());
    SetDefaults();
    SetAllModified(false);
}

// Leaves the copying to operator=, so a new member needs adding in that one place.
CInternoData::CInternoData(const CInternoData &other)
{
    *this = other;
}

// m_itemCount is not copied; it is Setup that sets it. A member added to the class must be added
// here too, or copies will miss it.
CInternoData &CInternoData::operator=(const CInternoData &other)
{
    if (this == &other)
        return *this;
    m_name.Assign(other.m_name);
    m_externalDivertNote.Assign(other.m_externalDivertNote);
    // The alarm clock is a CGeneralParam, unlike the items around it, and is copied by plain
    // assignment.
    m_alarmClock = other.m_alarmClock;
    m_groups.Assign(other.m_groups);
    m_externalDivert.Assign(other.m_externalDivert);
    m_externalDivertNumber.Assign(other.m_externalDivertNumber);
    m_dndSetting.Assign(other.m_dndSetting);
    m_dndActive.Assign(other.m_dndActive);
    m_supplementary.Assign(other.m_supplementary);
    m_class.Assign(other.m_class);
    m_incomingLines.Assign(other.m_incomingLines);
    m_outgoingLines.Assign(other.m_outgoingLines);
    m_pickupForAbsent.Assign(other.m_pickupForAbsent);
    m_secondaryPassword.Assign(other.m_secondaryPassword);
    m_divertTimed.Assign(other.m_divertTimed);
    m_divertBusy.Assign(other.m_divertBusy);
    m_divertImmediate.Assign(other.m_divertImmediate);
    m_present = other.m_present;
    return *this;
}

// The codes for the name and the note come from the caller, while the others are the same fixed
// codes for whichever extension is set up. The two numbers before each description are the
// password level and the message type.
void CInternoData::Setup(const QString &defaultIndex, const QString &index, const QString &nameCode,
                         const QString &noteCode)
{
    const QString &d = defaultIndex;
    setupItem(m_externalDivertNote, noteCode, index, d, 1, 3, QStringLiteral("Note deviazione esterna"));
    setupItem(m_name, nameCode, index, d, 1, 4, QStringLiteral("Nome interno"));
    setupItem(m_class, QStringLiteral("400"), index, d, 2, 1, QStringLiteral("Assegnazione interni a classe"));
    setupItem(m_groups, QStringLiteral("690"), index, d, 2, 1,
              QStringLiteral("Appartenenza ai gruppi di chiamata"));
    setupItem(m_externalDivert, QStringLiteral("550"), index, d, 1, 1, QStringLiteral("Deviazione Esterna"));
    setupItem(m_externalDivertNumber, QStringLiteral("551"), index, d, 1, 1,
              QStringLiteral("Numero deviazione esterna"));
    setupItem(m_divertImmediate, QStringLiteral("510"), index, d, 1, 1, QStringLiteral("Deviazione Immediata"));
    setupItem(m_divertTimed, QStringLiteral("520"), index, d, 1, 1, QStringLiteral("Deviazione a Tempo"));
    setupItem(m_divertBusy, QStringLiteral("530"), index, d, 1, 1, QStringLiteral("Deviazione su Occupato"));
    setupItem(m_dndSetting, QStringLiteral("501"), index, d, 1, 4, QStringLiteral("Impostazione Non Disturbare"));
    setupItem(m_dndActive, QStringLiteral("500"), index, d, 1, 4,
              QStringLiteral("Attiva/Disattiva non disturbare"));
    setupItem(m_supplementary, QStringLiteral("440"), index, d, 1, 4, QStringLiteral("Parametri Supplementari"));
    setupItem(m_outgoingLines, QStringLiteral("410"), index, d, 2, 1, QStringLiteral("Assegnazione linee uscenti"));
    setupItem(m_incomingLines, QStringLiteral("420"), index, d, 2, 1,
              QStringLiteral("Assegnazione linee entranti"));
    setupItem(m_pickupForAbsent, QStringLiteral("430"), index, d, 2, 1, QStringLiteral("Risposta per assente"));
    setupItem(m_secondaryPassword, QStringLiteral("930"), index, d, 1, 1, QStringLiteral("Password Secondaria"));

    // The alarm clock has its own type and takes its code, section, level and type through Init.
    // Its starting value "9999" is what GetAlarmClock turns into an empty text.
    m_alarmClock.Init(QStringLiteral("390"), index, QStringLiteral("9999"), section::Extensions, 1, 1);
    m_alarmClock.SetDefaultIndex(defaultIndex);
    m_alarmClock.SetDescription(QStringLiteral("Sveglia"));
    m_alarmClock.SetSubtype(5);
    // Opens the items to RegisterItem, so it stands after they all have their codes.
    m_itemCount = kItems;
}

// The order of this array gives k its meaning for RegisterItem. The array must hold exactly kItems
// entries: with fewer, the rest would be null pointers that SetAllModified would follow. A k out
// of range gives nullptr.
CProgParam *CInternoData::item(int k)
{
    CProgParam *const items[kItems] = {
        &m_name, &m_secondaryPassword, &m_class, &m_outgoingLines, &m_incomingLines, &m_pickupForAbsent,
        &m_supplementary, &m_dndActive, &m_dndSetting, &m_divertImmediate, &m_divertTimed, &m_divertBusy,
        &m_externalDivertNumber, &m_externalDivertNote, &m_externalDivert, &m_groups, &m_alarmClock};
    return k >= 0 && k < kItems ? items[k] : nullptr;
}

// The list receives a pointer to a member of this object, so the object must stay in place for as
// long as the list is used. A k out of range adds nothing.
void CInternoData::RegisterItem(ProgParamList &list, int k)
{
    if (k >= 0 && k < m_itemCount)
        list.push_back(item(k));
}

// Empty text passes the length check, so a name can be cleared. One of 17 characters is refused
// and the old name stays.
bool CInternoData::SetName(const QString &value)
{
    return value.size() <= 16 && StoreItemText(m_name, value);
}

bool CInternoData::SetSecondaryPassword(const QString &value)
{
    return value.size() <= 4 && StoreItemText(m_secondaryPassword, value);
}

// Sets the factory string directly instead of going through StoreItemText, and has no length check
// of its own, so the result is true for whatever is passed.
bool CInternoData::InitSecondaryPassword(const QString &value)
{
    m_secondaryPassword.SetFactoryString(value);
    return true;
}

// Exactly four digits from 0 to 8: "8888", the factory value, passes and "0900" does not.
bool CInternoData::SetClass(const QString &value)
{
    return value.size() == 4 && charsIn(value, u'0', u'8') && StoreItemText(m_class, value);
}

bool CInternoData::SetIncomingLines(const QString &value)
{
    return isFlags(value, 3) && StoreItemText(m_incomingLines, value);
}

bool CInternoData::SetOutgoingLines(const QString &value)
{
    return isFlags(value, 3) && StoreItemText(m_outgoingLines, value);
}

bool CInternoData::SetPickupForAbsent(const QString &value)
{
    return isFlags(value, 3) && StoreItemText(m_pickupForAbsent, value);
}

// Eight positions with different ranges: 0 and 3 to 6 are flags, 1 and 2 go from 0 to 8, and 7
// goes from 0 to 3. The factory value "01011110" meets them all.
bool CInternoData::SetSupplementaryParams(const QString &value)
{
    if (value.size() != 8)
        return false;
    // Indexes the string without a bounds check, so it may be used only after the size test above.
    const auto in = [&](int i, QChar low, QChar high) { return value[i] >= low && value[i] <= high; };
    if (!in(0, u'0', u'1') || !in(1, u'0', u'8') || !in(2, u'0', u'8') || !in(7, u'0', u'3'))
        return false;
    for (int i = 3; i <= 6; ++i)
        if (!in(i, u'0', u'1'))
            return false;
    return StoreItemText(m_supplementary, value);
}

// A value equal to the current one leaves the item untouched, so repeating a setting does not mark
// it modified. The result is true in both cases.
bool CInternoData::SetDndActive(bool value)
{
    if (m_dndActive.BoolDiffers(value)) {
        m_dndActive.SetBool(value);
        m_dndActive.SetModified(true);
    }
    return true;
}

bool CInternoData::SetDndSetting(const QString &value)
{
    return charsIn(value, u'0', u'1') && StoreItemText(m_dndSetting, value);
}

// Seven flags, as many as there are group names GRP001 to GRP007 among the general parameters.
bool CInternoData::SetGroups(const QString &value)
{
    return isFlags(value, 7) && StoreItemText(m_groups, value);
}

// The number serves just for the range check from 0 to 10; what gets stored is the text as given.
bool CInternoData::SetExternalDivert(const QString &value)
{
    const int n = CProgParam::LeadingInt(value);
    return n >= 0 && n <= 10 && StoreItemText(m_externalDivert, value);
}

bool CInternoData::SetExternalDivertNumber(const QString &value)
{
    return value.size() <= 26 && StoreItemText(m_externalDivertNumber, value);
}

bool CInternoData::SetExternalDivertNote(const QString &value)
{
    return value.size() <= 30 && StoreItemText(m_externalDivertNote, value);
}

// Reading also writes: a text that is not empty is put back into the item before the copy is made,
// so this cannot be const. m_work is shared and holds whichever divert was read last, but the
// caller gets its own copy.
CProgParamPncIndexed CInternoData::divertGetter(CProgParamPncIndexed &item)
{
    const QString text = item.GetValueText();
    if (!text.isEmpty())
        item.SetString(text);
    m_work.Assign(item);
    return m_work;
}

// value is both input and output. On a match it is replaced by the stored form, so the caller sees
// "014" where it passed the number of position 14; on refusal it keeps what the caller gave.
bool CInternoData::divertSetter(CProgParamPncIndexed &item, QString &value)
{
    if (value.size() > 4)
        return false;
    // An empty value removes the divert and must skip the search, which looks for an extension.
    if (value.isEmpty())
        return StoreItemText(item, value);
    const CConfigModel &model = theConfigModel();
    // Positions 11 to 22 all have two digits, so the "0" in front makes a code of three. Positions
    // without a number are passed over, and if two had the same number the lower one would win.
    for (int n = 11; n <= 22; ++n) {
        QString number;
        if (!model.GetPncNumber(n, &number) || CConfigModel::DecodeDialString(number) != value)
            continue;
        value = QStringLiteral("0%1").arg(n);
        return StoreItemText(item, value);
    }
    // Not an extension: nothing is stored, and the caller is told so.
    return false;
}

// "9999" stands for no alarm and is shown as empty. The change is made in the member itself and
// not just in the returned copy, and SetModified is not called for it.
CGeneralParam CInternoData::GetAlarmClock()
{
    if (m_alarmClock.GetValue() == QStringLiteral("9999"))
        m_alarmClock.SetValue(QString());
    return m_alarmClock;
}

// Makes no check of the text; the modified mark is set only when the value differs.
void CInternoData::SetAlarmClock(const QString &value)
{
    if (m_alarmClock.ValueDiffers(value)) {
        m_alarmClock.SetValue(value);
        m_alarmClock.SetModified(true);
    }
}

// Also run by the constructor, before Setup has given any codes. The alarm clock goes back to its
// saved value, while the other items handled here get a fixed one. Name and secondary password are
// left as they are.
void CInternoData::SetDefaults()
{
    m_externalDivertNote.SetFactoryString(QString());
    m_externalDivert.SetFactoryString(QString());
    m_externalDivertNumber.SetFactoryString(QString());
    m_divertImmediate.SetFactoryString(QString());
    m_divertTimed.SetFactoryString(QString());
    m_divertBusy.SetFactoryString(QString());
    m_alarmClock.RestoreSavedValue();
    m_class.SetFactoryString(QStringLiteral("8888"));
    m_groups.SetFactoryString(QStringLiteral("0000000"));
    m_dndSetting.SetFactoryString(QStringLiteral("0000000"));
    m_dndActive.SetFactoryBool(false);
    m_supplementary.SetFactoryString(QStringLiteral("01011110"));
    m_incomingLines.SetFactoryString(QStringLiteral("111"));
    m_outgoingLines.SetFactoryString(QStringLiteral("111"));
    m_pickupForAbsent.SetFactoryString(QStringLiteral("111"));
}

void CInternoData::SetAllModified(bool modified)
{
    // Counts to kItems and not m_itemCount, so it covers the whole set even in the constructor,
    // before Setup has run.
    for (int k = 0; k < kItems; ++k)
        item(k)->SetModified(modified);
}

// source is taken by value because reading it can change it: GetAlarmClock rewrites the object it
// is called on, and here that is the copy. The secondary password and m_present are not carried
// over. The result is 1 in every case.
int CInternoData::CopyValuesFrom(CInternoData source)
{
    m_class.UpdateString(source.m_class.GetValueText());
    m_groups.UpdateString(source.m_groups.GetValueText());
    m_externalDivert.UpdateString(source.m_externalDivert.GetValueText());
    m_externalDivertNumber.UpdateString(source.m_externalDivertNumber.GetValueText());
    m_externalDivertNote.UpdateString(source.m_externalDivertNote.GetValueText());
    m_divertImmediate.UpdateString(source.GetDivertImmediate().GetValueText());
    m_divertTimed.UpdateString(source.GetDivertTimed().GetValueText());
    m_divertBusy.UpdateString(source.GetDivertBusy().GetValueText());
    m_dndSetting.UpdateString(source.m_dndSetting.GetValueText());
    m_dndActive.UpdateBool(source.m_dndActive.GetBoolValue());
    m_supplementary.UpdateString(source.m_supplementary.GetValueText());
    m_incomingLines.UpdateString(source.m_incomingLines.GetValueText());
    m_outgoingLines.UpdateString(source.m_outgoingLines.GetValueText());
    m_pickupForAbsent.UpdateString(source.m_pickupForAbsent.GetValueText());
    // Goes through the getter, so an alarm of "9999" in the source arrives here as empty text.
    SetAlarmClock(source.GetAlarmClock().GetValue());
    m_name.UpdateString(source.m_name.GetValueText());
    return 1;
}
