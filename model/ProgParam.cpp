/*
 * Turns PABX settings into command text and takes the replies back into their values. The base
 * item holds one value for each kind and a kind field that tells which one counts; single and
 * indexed items cut the value out of a reply and hand it to StoreByKind, while a general parameter
 * keeps it as text. The kind has to be set, by a factory or Set call, before a reply arrives,
 * because it decides how the text is stored. Marking an item modified raises g_configModified,
 * which nothing here lowers again.
 */
#include "model/ProgParam.h"

#include "model/ConfigModel.h"
#include "model/ModelLocale.h"

#include <limits>

int g_configModified = 0;

namespace {
// Runs of nines that stand for an empty value in a reply: four for subtype 5, eight for subtype 4
// and the optional item, ten for subtype 6.
const QString kEmptyShort = QStringLiteral("9999");
const QString kEmptyOptional = QStringLiteral("99999999");
const QString kEmptyLong = QStringLiteral("9999999999");

// The stars after the code and after the index of an indexed answer
// "*code*index*value#"; false when one is missing.
bool FindIndexStars(const QString &reply, qsizetype &p, qsizetype &q)
{
    p = reply.indexOf(u'*', 1);
    if (p < 0)
        return false;
    q = reply.indexOf(u'*', p + 1);
    return q >= 0;
}
} // namespace

// ---------------------------------------------------------------- CProgParam

CProgParam::CProgParam()
{
    // Each of these calls also sets the kind, so the last one decides: a new item is a byte of
    // value 0, with -1 as its integer and an empty text.
    SetFactoryString(QString());
    SetFactoryBool(false);
    SetFactoryInt(-1);
    SetFactoryByte(0);
}

CProgParam::CProgParam(const CProgParam &other)
{
    Assign(other);
}

CProgParam::~CProgParam() = default;

CProgParam &CProgParam::Assign(const CProgParam &other)
{
    if (this == &other)
        return *this;
    sendState = other.sendState;
    tiedToMode = other.tiedToMode;
    m_sectionMask = other.m_sectionMask;
    m_byteValue = other.m_byteValue;
    m_boolValue = other.m_boolValue;
    m_intValue = other.m_intValue;
    m_stringValue = other.m_stringValue;
    m_pendingSend = other.m_pendingSend;
    m_messageType = other.m_messageType;
    m_description = other.m_description;
    m_defaultIndex = other.m_defaultIndex;
    // Copied straight, not through SetModified, so copying a modified item does not raise
    // g_configModified.
    m_modified = other.m_modified;
    m_index = other.m_index;
    m_passwordLevel = other.m_passwordLevel;
    m_valueKind = other.m_valueKind;
    m_code = other.m_code;
    m_factoryString = other.m_factoryString;
    m_factoryBool = other.m_factoryBool;
    m_factoryByte = other.m_factoryByte;
    m_factoryInt = other.m_factoryInt;
    return *this;
}

QString CProgParam::GetDescription() const
{
    return model::Translate(m_description);
}

// All four values go back to their factory copies, whatever the kind; the kind and the modified
// mark stay as they are.
void CProgParam::RestoreSavedValue()
{
    m_byteValue = m_factoryByte;
    m_boolValue = m_factoryBool;
    m_intValue = m_factoryInt;
    m_stringValue = m_factoryString;
}

void CProgParam::BuildWriteCommand(QString &out)
{
    out.clear();
}

bool CProgParam::ParseReply(const QString &)
{
    return false;
}

void CProgParam::BuildReadCommand(QString &out) const
{
    out = QStringLiteral("*%1#").arg(m_code);
}

// Clearing one item leaves g_configModified alone, since another item may still be modified.
void CProgParam::SetModified(bool modified)
{
    m_modified = modified;
    if (modified)
        g_configModified = 1;
}

// Sets the current value along with the factory copy and fixes the kind, but leaves the modified
// mark, so setting a default replaces an edited value without marking it.
void CProgParam::SetFactoryString(const QString &value)
{
    m_stringValue = m_factoryString = value;
    m_valueKind = KindString;
}

void CProgParam::SetFactoryBool(bool value)
{
    m_boolValue = m_factoryBool = value;
    m_valueKind = KindBool;
}

void CProgParam::SetFactoryByte(quint8 value)
{
    m_byteValue = m_factoryByte = value;
    m_valueKind = KindByte;
}

void CProgParam::SetFactoryInt(int value)
{
    m_intValue = m_factoryInt = value;
    m_valueKind = KindInt;
}

CProgParam &CProgParam::SetString(const QString &value)
{
    m_stringValue = value;
    m_valueKind = KindString;
    return *this;
}

CProgParam &CProgParam::SetByte(quint8 value)
{
    m_byteValue = value;
    m_valueKind = KindByte;
    return *this;
}

CProgParam &CProgParam::SetBool(bool value)
{
    m_boolValue = value;
    m_valueKind = KindBool;
    return *this;
}

CProgParam &CProgParam::SetInt(int value)
{
    m_intValue = value;
    m_valueKind = KindInt;
    return *this;
}

// Returns 1 when the text changed and 0 when it was equal. Unlike SetString, it leaves the kind
// alone.
int CProgParam::UpdateString(const QString &value)
{
    if (!StringDiffers(value))
        return 0;
    m_stringValue = value;
    SetModified(true);
    return 1;
}

int CProgParam::UpdateBool(bool value)
{
    if (!BoolDiffers(value))
        return 0;
    m_boolValue = value;
    SetModified(true);
    return 1;
}

// Writes the number or flag into m_stringValue as text before returning it, which is why the
// method is not const and why GetStringValue gives the same text afterwards. A text item is
// returned as it stands.
QString CProgParam::GetValueText()
{
    switch (m_valueKind) {
    case KindInt:
        m_stringValue = QString::number(m_intValue);
        break;
    case KindByte:
        m_stringValue = QString::number(m_byteValue);
        break;
    case KindBool:
        m_stringValue = m_boolValue ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        break;
    }
    return m_stringValue;
}

// Skips white space, takes one sign and then digits up to the first other character: " -12a" gives
// -12, and a text without digits gives 0.
int CProgParam::LeadingInt(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    qint64 v = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        v = v * 10 + (text[i++].unicode() - u'0');
        // The bound is 2147483648, one above the largest int, so that a negative number can still
        // reach -2147483648; a positive one is brought down to 2147483647 below. Clamping at each
        // digit also keeps the 64-bit product from overflowing.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            v = qint64(std::numeric_limits<int>::max()) + 1; // clamp, keep reading digits
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int>::max())
        v = std::numeric_limits<int>::max();
    return int(v);
}

bool CProgParam::StoreByKind(const QString &value)
{
    switch (m_valueKind) {
    case KindString:
        m_stringValue = value;
        return true;
    case KindInt:
        m_intValue = LeadingInt(value);
        return true;
    case KindByte:
        // Only the low eight bits are kept: "300" is 0x12C and is stored as 0x2C, which is 44.
        m_byteValue = quint8(LeadingInt(value) & 0xFF);
        return true;
    case KindBool:
        if (value == u"1")
            m_boolValue = true;
        else if (value == u"0")
            m_boolValue = false;
        else
            return false;
        return true;
    default:
        return false;
    }
}

// ----------------------------------------------------------- CProgParamValue

void CProgParamValue::BuildWriteCommand(QString &out)
{
    out.clear();
    switch (m_valueKind) {
    case KindString:
        out = QStringLiteral("*%1*%2#").arg(m_code, m_stringValue);
        break;
    case KindInt:
        out = QStringLiteral("*%1*%2#").arg(m_code).arg(m_intValue);
        break;
    case KindByte:
        out = QStringLiteral("*%1*%2#").arg(m_code).arg(unsigned(m_byteValue));
        break;
    case KindBool:
        out = QStringLiteral("*%1*%2#").arg(m_code, m_boolValue ? u"1" : u"0");
        break;
    }
}

// Walks the reply in two states: 1 until the star after the code, 2 until the '#'. For "*490*15#"
// codeEnd is 4, the '#' is at 7 and the value is the two characters from 5. A further star in the
// value is kept as text, and a reply for another code, or one that never reaches its '#', gives
// false.
bool CProgParamValue::ParseSingle(const QString &reply, bool optional)
{
    m_parserState = 1;
    if (!reply.startsWith(u'*'))
        return false;
    SetModified(false);
    const qsizetype n = reply.size();
    qsizetype codeEnd = -1;
    for (qsizetype i = 1; i < n; ++i) {
        const QChar c = reply[i];
        if (m_parserState == 1) {
            if (c == u'*') {
                if (QStringView(reply).mid(1, i - 1) != m_code)
                    return false;
                m_parserState = 2;
                codeEnd = i;
            }
        } else if (c == u'#') {
            QString value = reply.mid(codeEnd + 1, i - codeEnd - 1);
            m_parserState = 1;
            if (optional && value == kEmptyOptional)
                value.clear();
            return StoreByKind(value);
        }
    }
    m_parserState = 1;
    return false;
}

bool CProgParamValue::ParseReply(const QString &reply)
{
    return ParseSingle(reply, false);
}

bool CProgParamOptional::ParseReply(const QString &reply)
{
    return ParseSingle(reply, true);
}

// --------------------------------------------------------- CProgParamIndexed

void CProgParamIndexed::BuildReadCommand(QString &out) const
{
    out = QStringLiteral("*%1*%2#").arg(m_code, CommandIndex());
}

void CProgParamIndexed::BuildWriteCommand(QString &out)
{
    out.clear();
    const QString idx = CommandIndex();
    switch (m_valueKind) {
    case KindString:
        out = QStringLiteral("*%1*%2*%3#").arg(m_code, idx, m_stringValue);
        break;
    case KindInt:
        out = QStringLiteral("*%1*%2*%3#").arg(m_code, idx).arg(m_intValue);
        break;
    case KindByte:
        out = QStringLiteral("*%1*%2*%3#").arg(m_code, idx).arg(unsigned(m_byteValue));
        break;
    case KindBool:
        out = QStringLiteral("*%1*%2*%3#").arg(m_code, idx, m_boolValue ? u"1" : u"0");
        break;
    }
}

// Neither the code nor the index is compared with the item's own, so the caller must already have
// picked the right item for this reply.
bool CProgParamIndexed::ParseReply(const QString &reply)
{
    m_parserState = 1;
    if (!reply.startsWith(u'*'))
        return false;
    SetModified(false);
    qsizetype p = 0, q = 0;
    if (!FindIndexStars(reply, p, q))
        return false;
    // The value runs to the last character, which is the closing '#'.
    const qsizetype n = reply.size();
    const QString value = q + 1 < n ? reply.mid(q + 1, n - 1 - (q + 1)) : QString();
    return StoreByKind(value);
}

// ------------------------------------------------------ CProgParamPncIndexed

void CProgParamPncIndexed::BuildWriteCommand(QString &out)
{
    // Brings an entry reference to its shortest form before it is sent: "007" becomes "07" when 7
    // is a valid position. The item's own value is rewritten too. A value that does not begin with
    // '0' goes out unchanged.
    if (m_valueKind == KindString && m_stringValue.startsWith(u'0')) {
        const int n = LeadingInt(m_stringValue);
        if (n >= 0 && n < CConfigModel::kPncEntries)
            m_stringValue = QStringLiteral("0%1").arg(n);
    }
    CProgParamIndexed::BuildWriteCommand(out);
}

// Whatever form the PABX uses, a text item ends either empty or with a text that begins with '0'.
// The numbers are looked up in the model, so its numbering plan must be filled before diversion
// replies are parsed, or a target given by number finds no entry and is stored as empty.
bool CProgParamPncIndexed::ParseReply(const QString &reply)
{
    if (!reply.startsWith(u'*') || !reply.endsWith(u'#'))
        return false;
    SetModified(false);
    m_parserState = 1;
    qsizetype p = 0, q = 0;
    if (!FindIndexStars(reply, p, q))
        return false;
    const CConfigModel &model = theConfigModel();

    // The index in both forms: entry reference and dial number.
    QString entryForm, numberForm;
    if (p + 1 < reply.size() && reply[p + 1] == u'0') {
        entryForm = reply.mid(p + 1, 3);
        const int entry = LeadingInt(QStringView(entryForm).mid(1));
        numberForm = CConfigModel::DecodeDialString(model.GetPncNumberText(entry));
    } else {
        numberForm = reply.mid(p + 1, 2);
        for (int i = 0; i < CConfigModel::kPncEntries; ++i) {
            if (CConfigModel::DecodeDialString(model.GetPncNumberText(i)) == numberForm) {
                entryForm = QStringLiteral("0%1").arg(i);
                break;
            }
        }
    }

    const qsizetype n = reply.size();
    QString value = q + 1 < n - 1 ? reply.mid(q + 1, n - 1 - (q + 1)) : QString();
    // A diversion to the extension itself means no diversion.
    if (!value.isEmpty() && (value == entryForm || value == numberForm))
        value.clear();

    if (m_valueKind == KindString && !value.isEmpty() && !value.startsWith(u'0')) {
        // Numbers are compared as stored, in PABX form.
        int entry = -1;
        // Stops at the first match: a number held at position 5 becomes "05", and one that is in
        // no entry becomes empty.
        for (int i = 0; i < CConfigModel::kPncEntries && entry < 0; ++i)
            if (model.GetPncNumberText(i) == value)
                entry = i;
        value = entry >= 0 ? QStringLiteral("0%1").arg(entry) : QString();
    }
    return StoreByKind(value);
}

// ------------------------------------------------------------- CGeneralParam

CGeneralParam::CGeneralParam(const CGeneralParam &other) : CProgParam()
{
    *this = other;
}

// Fixes the kind as text. The send-once flag, the pending-send flag and the other send fields are
// not copied and keep the target's values.
CGeneralParam &CGeneralParam::operator=(const CGeneralParam &other)
{
    if (this == &other)
        return *this;
    m_code = other.m_code;
    m_index = other.m_index;
    m_factoryString = other.m_factoryString;
    m_stringValue = other.m_stringValue;
    m_valueKind = KindString;
    m_defaultIndex = other.m_defaultIndex;
    m_description = other.m_description;
    m_sectionMask = other.m_sectionMask;
    m_passwordLevel = other.m_passwordLevel;
    m_messageType = other.m_messageType;
    m_modified = other.m_modified;
    m_subtype = other.m_subtype;
    return *this;
}

bool CGeneralParam::Init(const QString &code, const QString &index, const QString &value,
                         quint32 sectionMask, int passwordLevel, int messageType)
{
    // All checks come before the first assignment, so a refused call leaves the parameter as it
    // was.
    if (code.isEmpty() || passwordLevel < 0 || passwordLevel > 2 || messageType < 1 || messageType > 28)
        return false;
    m_code = code;
    m_index = index;
    m_sectionMask = sectionMask;
    m_passwordLevel = passwordLevel;
    m_messageType = messageType;
    SetFactoryString(value);
    m_modified = false;
    return true;
}

bool CGeneralParam::SetSubtype(quint8 subtype)
{
    if (subtype < 1 || subtype > 6)
        return false;
    m_subtype = subtype;
    return true;
}

QString CGeneralParam::GetDescription() const
{
    // An empty description does not reach Translate, which would add a text missing from its
    // table.
    if (m_description.isEmpty())
        return m_description;
    return CProgParam::GetDescription();
}

void CGeneralParam::RestoreSavedValue()
{
    m_stringValue = m_factoryString;
}

void CGeneralParam::BuildReadCommand(QString &out) const
{
    if (m_subtype == 2 || m_subtype == 5)
        out = QStringLiteral("*%1*%2#").arg(m_code, CommandIndex());
    else
        out = QStringLiteral("*%1#").arg(m_code);
}

void CGeneralParam::BuildWriteCommand(QString &out)
{
    out.clear();
    switch (m_subtype) {
    case 1:
    case 4:
    case 6:
        out = QStringLiteral("*%1*%2#").arg(m_code, m_stringValue);
        break;
    case 5:
        // The placeholder is emptied in the item itself, and the command then takes the form of
        // subtype 2: code "12" with index "3" gives "*12*3*#".
        if (m_stringValue == kEmptyShort)
            m_stringValue.clear();
        Q_FALLTHROUGH();
    case 2:
        out = QStringLiteral("*%1*%2*%3#").arg(m_code, CommandIndex(), m_stringValue);
        break;
    case 3:
        // Building the command uses up the flag: a second call gives an empty text until
        // SetSendOnce sets it again.
        if (m_sendOnce) {
            out = QStringLiteral("*%1*%2#").arg(m_code, m_stringValue);
            m_sendOnce = 0;
        }
        break;
    }
}

// True says only that the reply begins with a star; when a field or the '#' is missing, the old
// value stays.
bool CGeneralParam::ParseReply(const QString &reply)
{
    switch (m_subtype) {
    case 4: {
        if (!reply.startsWith(u'*'))
            return false;
        SetModified(false);
        const qsizetype star = reply.indexOf(u'*', 1);
        const qsizetype hash = star < 0 ? -1 : reply.indexOf(u'#', star + 1);
        if (hash < 0)
            return true;
        QString value = reply.mid(star + 1, hash - star - 1);
        if (value == kEmptyOptional)
            value.clear();
        m_stringValue = value;
        return true;
    }
    default: {
        if (reply.isEmpty() || !reply.startsWith(u'*'))
            return false;
        // Subtypes 2 and 5 carry an index field before the value.
        const int fields = (m_subtype == 2 || m_subtype == 5) ? 2 : 1;
        // Each pass moves start to the next star: one pass over "*12*5#" stops at 3, two passes
        // over "*12*3*5#" stop at 5, and the value begins right after.
        qsizetype start = 0;
        for (int f = 0; f < fields; ++f) {
            start = reply.indexOf(u'*', start + 1);
            if (start < 0)
                return true;
        }
        const qsizetype hash = reply.indexOf(u'#', start + 1);
        if (hash < 0)
            return true;
        QString value = reply.mid(start + 1, hash - start - 1);
        if (m_subtype == 6 && value == kEmptyLong)
            value.clear();
        else if (m_subtype == 5 && value == kEmptyShort)
            value.clear();
        m_stringValue = value;
        // In this branch the mark is cleared only once a whole value has been taken, so an
        // incomplete reply keeps it.
        SetModified(false);
        return true;
    }
    }
}
