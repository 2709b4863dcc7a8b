/*
 * Takes parameter texts, framed as *key*value# or *key*index*value#, and applies them to the lamp
 * devices, the settings and the main window. CParamStore builds its command objects in the
 * constructor, each under its own key. Parse cuts the key out of a text, finds the command and
 * lets its ParseReply read the value and write it to the targets. The commands reach those targets
 * through a pointer to the store's own m_targets, so they must not outlive the store.
 */
#include "monitor/ParamStore.h"

#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/MonitorMessages.h"
#include "platform/core/AppMessage.h"
#include "platform/core/Locale.h"

namespace {
bool isOne(const QString &s, int i)
{
    // False past the end, so the missing digits of a short value read as off.
    return i < s.size() && s.at(i) == QLatin1Char('1');
}

// A digit's value; -1 for anything else (or nothing).
int digitAt(const QString &s, int i)
{
    return (i < s.size() && s.at(i).isDigit()) ? s.at(i).digitValue() : -1;
}

// Position of the n-th '*' (1-based), or -1.
qsizetype nthStar(const QString &text, int n)
{
    // Starting at -1 lets the first search begin at position 0. In "*NAME*011*Bar#" the stars are
    // at 0, 5 and 9, so n = 2 gives 5.
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(QLatin1Char('*'), at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

// What lies between a separator and the final character.
QString between(const QString &text, qsizetype separator)
{
    // A separator that was not found (-1), or that is itself the last character, gives an empty
    // string.
    if (separator < 0 || separator + 1 > text.size() - 1)
        return {};
    // In "*PARCL*10#" the separator is at 6 and the size is 10, so mid(7, 2) gives "10" without
    // the '#'.
    return text.mid(separator + 1, text.size() - separator - 2);
}
} // namespace

// ---- base ----

QString CParamCommand::BuildRequest() const
{
    // The key may hold a star of its own: "NAME*011" is asked for as "*NAME*011#".
    return QStringLiteral("*%1#").arg(m_key);
}

QString CParamCommand::GetDescription() const
{
    // Translated at each call; the stored description stays as it was given.
    return CLocale::Tr(m_description);
}

QString CParamCommand::PlainValue(const QString &text)
{
    // The second star ends the key; stars after it belong to the value.
    return between(text, nthStar(text, 2));
}

QString CParamCommand::IndexedValue(const QString &text, QString *index)
{
    // In "*NAME*011*Bar#" the index "011" lies between the stars at 5 and 9, and the value "Bar"
    // follows the one at 9. Without a third star both come out empty, and ExtensionOf then finds
    // no device.
    const qsizetype second = nthStar(text, 2);
    const qsizetype third = nthStar(text, 3);
    if (index)
        *index = (second >= 0 && third > second) ? text.mid(second + 1, third - second - 1) : QString();
    return between(text, third);
}

CLampDevice *CParamCommand::ExtensionOf(const QString &index) const
{
    bool ok = false;
    const int port = index.toInt(&ok, 10);
    // "011" reads as port 11. An empty or non-numeric index, or a port outside 11 to 22, names no
    // extension.
    if (!ok || port < 11 || port > 22 || !m_targets->table)
        return nullptr;
    QList<CLampDevice *> extensions;
    m_targets->table->GetGroup(CDeviceTable::kExtensionsCode, &extensions);
    for (CLampDevice *d : extensions) {
        if (d->GetPortIndex() == port)
            return d;
    }
    return nullptr;
}

// ---- extensions ----

int CParamName::ParseReply(const QString &text)
{
    QString index;
    const QString value = IndexedValue(text, &index);
    // An index without a device changes nothing, yet the reply still counts as parsed. An empty
    // value sets an empty name.
    if (CLampDevice *d = ExtensionOf(index))
        d->SetName(value);
    return 1;
}

int CParamExtOptions::ParseReply(const QString &text)
{
    QString index;
    const QString value = IndexedValue(text, &index);
    CLampDevice *d = ExtensionOf(index);
    // The settings sit at fixed positions, so a value that is not exactly 8 characters long is
    // ignored whole.
    if (!d || value.size() != 8)
        return 1;
    d->SetWarningTone(isOne(value, 3));
    d->SetDayRing(isOne(value, 5));
    d->SetNightRing(isOne(value, 6));
    // With "00010112" the warning tone and both rings are on, and the last digit, 2, makes a KTS
    // phone. Any digit above 2 keeps the present kind. CParamRoleExt sets the kind too, so the
    // later reply wins.
    switch (digitAt(value, 7)) {
    case 0: d->SetKind(KIND_DTMF_PHONE); break;
    case 1: d->SetKind(KIND_DIRECTOR_PHONE); break;
    case 2: d->SetKind(KIND_KTS_PHONE); break;
    default: break;
    }
    // Comes after SetKind, so that the pictures are chosen for the new kind.
    d->LoadBitmapIds();
    return 1;
}

int CParamDndActive::ParseReply(const QString &text)
{
    QString index;
    const QString value = IndexedValue(text, &index);
    // Just the exact text "1" switches it on; anything else, an empty value included, switches it
    // off.
    if (CLampDevice *d = ExtensionOf(index))
        d->SetDndActive(value == QLatin1String("1"));
    return 1;
}

int CParamDndSources::ParseReply(const QString &text)
{
    QString index;
    const QString value = IndexedValue(text, &index);
    if (CLampDevice *d = ExtensionOf(index)) {
        // Bounded by both lengths: a short value leaves the remaining sources as they were, and
        // extra characters are ignored.
        for (int i = 0; i < CLampDevice::kDndSources && i < value.size(); ++i)
            d->SetDndSource(i, value.at(i) == QLatin1Char('1'));
    }
    return 1;
}

int CParamRoleExt::ParseReply(const QString &text)
{
    const QString value = PlainValue(text);
    if (!m_targets->table)
        return 1;
    QList<CLampDevice *> extensions;
    m_targets->table->GetGroup(CDeviceTable::kExtensionsCode, &extensions);
    for (CLampDevice *d : extensions) {
        // A value starting with "0" names the port ("011"), else the number ("41").
        const QString reference = value.startsWith(QLatin1Char('0'))
                                      ? QStringLiteral("0%1").arg(d->GetPortIndex())
                                      : d->GetNumber();
        // The role moves: the extension named takes it, and one that held it before falls back to
        // a DTMF phone, since its earlier kind is not remembered. After "*650*011#" port 11 is the
        // fax, and a former fax on port 12 is not.
        if (reference == value)
            d->SetKind(m_kind);
        else if (d->GetKind() == m_kind)
            d->SetKind(KIND_DTMF_PHONE);
        d->LoadBitmapIds();
    }
    return 1;
}

CParamFaxExt::CParamFaxExt(ParamTargets *targets) : CParamRoleExt(targets, KIND_FAX) {}
CParamAnsweringExt::CParamAnsweringExt(ParamTargets *targets) : CParamRoleExt(targets, KIND_ANSWERING_MACHINE) {}
CParamOperatorExt::CParamOperatorExt(ParamTargets *targets) : CParamRoleExt(targets, KIND_OPERATOR) {}

// ---- hardware and lines ----

CParamHardware::CParamHardware(ParamTargets *targets) : CParamCommand(targets)
{
    // 18 digits, up to position 17, the last one read below.
    m_value = QStringLiteral("000000000000000000");
}

int CParamHardware::ParseReply(const QString &text)
{
    const qsizetype second = nthStar(text, 2);
    if (second < 0)
        return 1;
    QString value = text.mid(second + 1);
    // Cut at the first '#', not just before the last character as between() does.
    value = value.left(value.indexOf(QLatin1Char('#')));
    CDeviceTable *table = m_targets->table;
    if (table) {
        QList<CLampDevice *> group;
        table->GetGroup(CDeviceTable::kLinesCode, &group);
        // Lines are read from position 0 and extensions from position 4, each in the order
        // GetGroup returns them. A digit missing from a short value marks its device absent.
        for (int i = 0; i < group.size(); ++i)
            group[i]->SetPresent(isOne(value, i));
        table->GetGroup(CDeviceTable::kExtensionsCode, &group);
        for (int i = 0; i < group.size(); ++i)
            group[i]->SetPresent(isOne(value, 4 + i));
        // Any digit from 1 to 9 counts; 0, a non-digit or a missing position 17 means no intercom.
        const bool intercom = digitAt(value, 17) > 0;
        for (CLampDevice *d : table->GetDeviceList()) {
            if (d->GetGroup() == CDeviceTable::GROUP_INTERCOM)
                d->SetPresent(intercom);
            else if (d->GetGroup() == CDeviceTable::GROUP_PAGING)
                d->SetPresent(true);
        }
    }
    m_value = value;
    return 1;
}

int CParamLine::ParseReply(const QString &text)
{
    const int line = digitAt(GetKey(), 2);
    const QString value = PlainValue(text);
    if (line < 1 || line > 3 || value.size() != 6 || !m_targets->table)
        return 1;
    CLampDevice *d = m_targets->table->Lookup(static_cast<unsigned char>(0x50 + line));
    if (!d)
        return 1;
    // digitAt gives -1 for a non-digit, which would become 255 as an unsigned char; qMax turns it
    // into 0.
    auto digit = [&](int i) { return static_cast<unsigned char>(qMax(0, digitAt(value, i))); };
    d->SetLineSettingsKnown(true);
    d->SetDayService(digit(0));
    d->SetNightService(digit(1));
    d->SetWeekendService(digit(2));
    // A 0 marks the line disabled and absent; any other character leaves both as they are, so
    // presence then rests on the hardware reply.
    if (value.at(3) == QLatin1Char('0')) {
        d->SetLineEnabled(false);
        d->SetPresent(false);
    }
    d->SetPrivateLine(value.at(4) != QLatin1Char('0'));
    d->SetLineOption(value.at(5) != QLatin1Char('0') ? 1 : 0);
    return 1;
}

// ---- caller display ----

CParamCallerDisplay::CParamCallerDisplay(ParamTargets *targets) : CParamCommand(targets)
{
    m_value = QStringLiteral("00");
}

int CParamCallerDisplay::ParseReply(const QString &text)
{
    const QString value = PlainValue(text);
    if (value.size() < 2 || !m_targets->settings)
        return 1;
    // A non-digit counts as mode 0, which is off. For "*PARCL*10#" the mode is 1 and the detail 0.
    const int mode = qMax(0, digitAt(value, 0));
    m_targets->settings->callsPanelMode = mode;
    // The window is told just on or off; the mode digit itself is kept in the settings.
    platform::PostAppMessage(m_targets->mainWindow, monitor::WM_CALLER_DISPLAY, mode != 0 ? 1 : 0);
    m_targets->settings->callerDisplayDetail = isOne(value, 1) ? 1 : 0;
    return 1;
}

// ---- store ----

template <class T, class... Args>
T *CParamStore::add(const QString &key, int type, const char *description, Args &&...args)
{
    auto command = std::make_unique<T>(&m_targets, std::forward<Args>(args)...);
    T *raw = command.get();
    raw->SetKey(key);
    raw->SetMessageType(type);
    raw->SetDescription(QString::fromUtf8(description));
    // m_commands keeps plain pointers in the order of adding, for Find; m_owned holds the
    // ownership. The object stays where it is when the unique_ptr moves, so raw remains valid.
    m_commands.append(raw);
    m_owned.push_back(std::move(command));
    return raw;
}

CParamStore::CParamStore(CDeviceTable &table, CClampIniFile &settings)
{
    m_targets.table = &table;
    m_targets.settings = &settings;
    // Gives the keys "NAME*011" to "NAME*022". They must be spelled just as KeyOf cuts them from a
    // text, leading 0 included, or Find misses them.
    for (int i = 11; i <= 22; ++i)
        add<CParamName>(QStringLiteral("NAME*0%1").arg(i, 2, 10, QLatin1Char('0')), 1, "Nome interno");
    for (int i = 11; i <= 22; ++i)
        add<CParamExtOptions>(QStringLiteral("440*0%1").arg(i), 1, "Parametri supplementari");
    for (int i = 11; i <= 22; ++i)
        add<CParamDndActive>(QStringLiteral("500*0%1").arg(i), 1, "Attiva/Disattiva non disturbare");
    for (int i = 11; i <= 22; ++i)
        add<CParamDndSources>(QStringLiteral("501*0%1").arg(i), 1, "Impostazione Non Disturbare");
    add<CParamFaxExt>(QStringLiteral("650"), 1, "Fax");
    add<CParamAnsweringExt>(QStringLiteral("640"), 1, "Segreteria");
    add<CParamOperatorExt>(QStringLiteral("630"), 1, "Posto operatore");
    add<CParamHardware>(QStringLiteral("HW"), 1, "Configurazione Hardware del Centralino");
    // Gives "451" to "453"; CParamLine reads its line number from the third character.
    for (int i = 1; i <= 3; ++i)
        add<CParamLine>(QStringLiteral("45%1").arg(i), 1, "Parametri linea urbana");
    add<CParamCallerDisplay>(QStringLiteral("PARCL"), 3, "Visualizza numero chiamante");
}

CParamStore::~CParamStore() = default;

CParamCommand *CParamStore::Find(const QString &key) const
{
    for (CParamCommand *c : m_commands) {
        if (c->GetKey() == key)
            return c;
    }
    return nullptr;
}

QString CParamStore::KeyOf(const QString &text)
{
    if (text.isEmpty() || !text.startsWith(QLatin1Char('*')) || !text.endsWith(QLatin1Char('#')))
        return {};
    const QString body = text.mid(1, text.size() - 2);
    const QStringList fields = body.split(QLatin1Char('*'));
    QString key = fields.value(0);
    static const QStringList indexed = {QStringLiteral("600"), QStringLiteral("440"), QStringLiteral("500"),
                                        QStringLiteral("501"), QStringLiteral("NAME")};
    // For these keys the index is part of the key, as each extension has its own command:
    // "*NAME*011*Bar#" gives "NAME*011", while "*650*011#" gives just "650".
    if (indexed.contains(key) && fields.size() > 1)
        key += QLatin1Char('*') + fields.at(1);
    return key;
}

int CParamStore::Parse(const QString &text)
{
    // The value helpers cut off the last character unseen, so a text without its closing '#' must
    // not reach them.
    if (text.isEmpty() || !text.startsWith(QLatin1Char('*')) || !text.endsWith(QLatin1Char('#')))
        return 0;
    if (CParamCommand *c = Find(KeyOf(text)))
        c->ParseReply(text);
    // 1 means that the text was well framed; an unknown key or a reply its command ignored gives 1
    // too.
    return 1;
}
