// The 289 general parameters: codes, factory values, sections, levels, message
// types and subtypes, and the order in which they are registered.
#include "model/ConfigModel.h"

namespace {

using namespace section;

// One row of the table while it is being built. The defaults are the commonest case, so a row that
// says nothing more gets level 2, type 1 and subtype 1.
struct Def {
    QString code;
    QString index;
    QString value;
    quint32 mask = 0;
    int level = 2;
    int type = 1;
    QString description;
    quint8 subtype = 1;
};

// Section mask by line, counted from 0: kLine[0] is Line1. The loops below use their line counter
// directly as the index.
const quint32 kLine[3] = {Line1, Line2, Line3};

} // namespace

// Works in two passes. The first fills d by slot number, the second copies the slots into m_params
// and appends pointers to them to m_items in another order. A slot number is thus a parameter's
// fixed place in m_params, while its place in m_items depends on the order list alone. m_items is
// not cleared here, so a second call would append the same pointers again.
void CConfigModel::setupGeneralParams()
{
    // A slot that no call to set fills keeps an empty code and would still be registered, so a new
    // parameter needs both its row here and its place in the order below.
    std::array<Def, kGeneralParams> d;
    // Replaces the whole row n, the index included, so a field that set does not take has to be
    // written after the call, as the loops do with d[n].index and d[147 + i].value.
    const auto set = [&d](int n, const char *code, const char *value, quint32 mask, const QString &description,
                          int level = 2, int type = 1, quint8 subtype = 1) {
        // fromUtf8 copies the characters, which is why callers may pass constData() of a temporary
        // QByteArray: it lives until the call has returned.
        d[n] = Def{QString::fromUtf8(code), QString(), QString::fromUtf8(value), mask, level, type,
                   description, subtype};
    };
    // Descriptions hold accented letters such as "Modalità", so the source text has to stay UTF-8
    // for them to decode rightly.
    const auto s = [](const char *text) { return QString::fromUtf8(text); };

    set(0, "340", "1", General, s("Musica d'attesa"));
    set(1, "350", "", General, s("Prefisso proprio distretto"));
    set(2, "351", "00", General, s("Prefisso per chiamate internazionali"));
    set(3, "362", "1", General, s("Utilizzo ora legale"));
    set(4, "540", "", Services, s("Abilitazione trasferimento di chiamata"), 1);
    set(5, "480", "1", General, s("Durata tasto flash su linea urbana"));
    set(6, "541", "", Services, s("Numero trasferimento di chiamata"));
    set(7, "780", "5", Services, s("Numero squilli prima del trasferimento"));
    set(8, "783", "34", IntercomCodes, s("Codici citofonici 34"));
    set(9, "784", "35", IntercomCodes, s("Codici citofonici 35"));
    set(10, "785", "36", IntercomCodes, s("Codici citofonici 36"));
    set(11, "786", "37", IntercomCodes, s("Codici citofonici 37"));
    set(12, "787", "34", IntercomCodes, s("Codici citofonici #34"));
    set(13, "560", "", Services, s("Numero Hot Line"));
    set(14, "570", "", Services, s("Avviso presenza messaggi in segreteria"), 1);
    set(15, "571", "", Services, s("Numero avviso messaggio in segreteria"));
    set(16, "583", "0", Intercom, s("Messaggio su seguimi citofonico"));
    set(17, "600", "0", General, s("Codice impegno linea urbana"));
    set(18, "610", "90", General, s("Timer di parcheggio"));
    set(19, "620", "25", General, s("Timer 1 deviazione Disa"));
    set(20, "621", "25", General, s("Timer 2 deviazione Disa"));
    set(21, "630", "", General, s("Posto operatore"), 2, 4);
    set(22, "631", "0", General, s("Attiva Posto operatore"), 1);
    set(23, "632", "011", General, s("Derivato da avvisare in caso di:"));
    set(24, "640", "", General, s("Segreteria"), 2, 4);
    set(25, "650", "", General, s("Fax"), 2, 4);
    set(26, "681", "", General, s("Derivato citofono"), 2, 4);
    set(27, "682", "", General, s("Derivato citofono"), 2, 4);
    set(28, "683", "", General, s("Derivato citofono"), 2, 4);
    set(29, "700", "1", General, s("Stampa continua traffico telefonico"));
    set(30, "760", "1", Services, s("Modalità di Attivazione G/N"));
    set(31, "761", "0", Services, s("Attiva Servizio Notte"));
    set(32, "7621", "", Services, s("Ora attivazione/disattivazione servizio notte festivo"), 2, 1, 4);
    set(33, "7620", "", Services, s("Ora attivazione/disattivazione servizio notte feriale"), 2, 1, 4);
    set(34, "763", "1", Services, s("Abilita codice breve"));
    set(35, "764", "0", Services, s("Stato servizio notte"), 2, 1, 3);
    set(36, "7880", "023", ResponderRouting, s("Nessuna selezione o # in GIORNO"));
    set(37, "7881", "023", ResponderRouting, s("Indirizzamento telefoni in NOTTE"));
    set(38, "779", "0", General, s("Modalità di funzionamento paging"));
    set(39, "767", "20", Responder,
        s("Numero di ripetizioni per i messaggi: \"Attesa giorno/aperto\" e \"Attesa notte/pausa\":"));
    set(40, "7761", "1", ResponderMessages, s("Accoglienza giorno/aperto"));
    set(41, "7762", "2", ResponderMessages, s("Attesa giorno/aperto"));
    set(42, "7763", "3", ResponderMessages, s("Accoglienza notte/pausa"));
    set(43, "7764", "4", ResponderMessages, s("Attesa notte/pausa"));
    set(44, "7765", "5", ResponderMessages, s("Messaggio sgancio"));
    // Codes 7771 to 7777 in slots 45 to 51. The first five start with a band filled in, the last
    // two start empty.
    for (int i = 0; i < 7; ++i)
        set(45 + i, QByteArray::number(7771 + i).constData(), i < 5 ? "0800123014301800" : "",
            ResponderBands, s("Fasce orarie giorno/aperto"));
    set(52, "765", "0", General, s("Modalità di funzionamento Disa/Risponditore"));
    set(53, "768", "0", Responder, s("Abilitazione riconoscimento DTMF su risponditore"));
    {
        // The position in the array is also the last digit of the code: i = 3 puts "013" under
        // code 7743 in slot 57. Digits 1 to 5 get a value of their own, 0 and 6 to 9 share "023".
        const char *const routing[10] = {"023", "011", "012", "013", "014", "015", "023", "023", "023", "023"};
        for (int i = 0; i < 10; ++i)
            set(54 + i, QByteArray::number(7740 + i).constData(), routing[i], ResponderRouting,
                s("Selezione dall'esterno"));
    }
    // Three blocks of three slots, one entry in each block per pass. With i = 1 the pass fills
    // slots 65, 68 and 71 with codes 7662, 7782 and 7692. Just the last block goes to the section
    // of its line; the other two stay under Responder.
    for (int i = 0; i < 3; ++i) {
        set(64 + i, QByteArray::number(7661 + i).constData(), "0", Responder, s("Abilita risponditore"));
        set(67 + i, QByteArray::number(7781 + i).constData(), "0", Responder,
            s("Abilitazione riconoscimento FAX su risponditore"));
        set(70 + i, QByteArray::number(7691 + i).constData(), "000", kLine[i],
            s("Parametri linea routing automatico"));
    }
    // Two codes per line, ten apart from one line to the next: line = 2, j = 1 gives code 7731 in
    // slot 78. The first code of a pair starts as "3", the second empty.
    for (int line = 0; line < 3; ++line)
        for (int j = 0; j < 2; ++j)
            set(73 + line * 2 + j, QByteArray::number(7710 + 10 * line + j).constData(), j == 0 ? "3" : "",
                kLine[line], s("Prefisso per routing automatico Lirna Cell"));
    // Sequential calls: code-major, then the indices 1 to 3.
    for (int family = 0; family < 2; ++family) {
        // c runs over the six codes of a family: c / 2 is the line and c % 2 the last digit of the
        // code.
        for (int c = 0; c < 6; ++c) {
            const int line = c / 2;
            const int code = (family == 0 ? 8110 : 8210) + 10 * line + (c % 2);
            for (int idx = 1; idx <= 3; ++idx) {
                // A family takes 18 slots, six codes with three indices, and they follow each
                // other without gaps. For family = 1, c = 5, idx = 3 the code is 8231 and the slot
                // 79 + 18 + 15 + 2 = 114, the last before the firmware version at 115.
                const int n = 79 + family * 18 + c * 3 + (idx - 1);
                set(n, QByteArray::number(code).constData(), family == 0 ? "000000000000" : "0", kLine[line],
                    s("Chiamata Sequenziale"), 2, 1, 2);
                // Three rows share one code, and the index is what tells them apart. It must come
                // after set, which empties it.
                d[n].index = QString::number(idx);
            }
        }
    }
    set(115, "910", "xxxx", General, s("Versione firmware"), 0, 1, 3);
    set(116, "940", "7482", General, s("Password Principale"));
    set(117, "920", "xxxx", General, s("Data di creazione"), 0, 1, 3);
    // Counts from 1 because the number is part of the code: HEAD1 to HEAD3 land in slots 118 to
    // 120.
    for (int i = 1; i <= 3; ++i)
        set(117 + i, QStringLiteral("HEAD%1").arg(i).toUtf8().constData(), "", General,
            QStringLiteral("Intestazione documenti %1").arg(i), 2, 3);
    set(121, "NAVMEX", "", Services, s("Note avviso messaggio in segreteria"), 2, 3);
    set(122, "NHLINE", "", Services, s("Note Hot Line"), 2, 3);
    set(123, "NTRASF", "", Services, s("Note trasferimento chiamata"), 2, 3);
    set(124, "PARCL", "00", General, s("Visualizza numero chiamante"), 2, 5);
    set(125, "HW", "0000000000000000000", Hardware, s("Configurazione Hardware del Centralino"), 2, 4, 3);
    set(126, "708", "0", General, s("Stampa le ultime 3 cifre"));
    // Each pass writes one entry into every block of ten, so i = 3 fills slot 130 with code 8963,
    // slot 140 with 8953 and so on. The slots between the blocks, such as 167 to 173 and 204 to
    // 206, are filled by the code after this loop.
    for (int i = 0; i < 10; ++i) {
        const auto code = [i](int base) { return QByteArray::number(base + i); };
        set(127 + i, code(8960).constData(), i == 0 ? "11" : i == 1 ? "80" : "", Emergency,
            s("Numeri di emergenza"));
        set(137 + i, code(8950).constData(), "", Telemanagement, s("Numeri di telegestione"));
        set(147 + i, code(8590).constData(), "", GeneralBlackList, s("Numeri black list generale"));
        // Overrides the empty value just set, so it has to follow that call. m_defaultBlackList
        // must be filled before this function runs for its numbers to become the starting ones.
        d[147 + i].value = m_defaultBlackList[size_t(i)];
        set(157 + i, code(8610).constData(), "111111111111", GeneralBlackList, s("derivati black list generale"));
        set(174 + i, code(8970).constData(), "", RelayRemote, s("Numeri per teleazionamento relay"));
        set(184 + i, code(8980).constData(), "", FaxNumbers, s("Numeri per il riconoscimento automatico fax"));
        set(194 + i, code(7110).constData(), "", RelayActivation, s("Numeri per attivazione relè"));
        set(207 + i, code(8800).constData(), "", EnabledPrefixes, s("Prefissi Locali Abilitati"));
        set(217 + i, code(8810).constData(), "", EnabledPrefixes, s("Prefissi Nazionali Abilitati"));
        set(227 + i, code(8820).constData(), "", EnabledPrefixes, s("Prefissi Internazionali Abilitati"));
        set(241 + i, code(8410).constData(), "", Line1BlackList, s("Numeri black list di linea"));
        set(251 + i, code(8420).constData(), "", Line2BlackList, s("Numeri black list di linea"));
        set(261 + i, code(8430).constData(), "", Line3BlackList, s("Numeri black list di linea"));
    }
    // The number is padded with zeros to three digits, giving GRP001 to GRP007 in slots 167 to
    // 173.
    for (int i = 1; i <= 7; ++i)
        set(166 + i, QStringLiteral("GRP%1").arg(i, 3, 10, QLatin1Char('0')).toUtf8().constData(), "", General,
            s("Nome gruppo"), 2, 3);
    set(204, "870", "0", RelayRemote, s("Abilitazione all'uso dei numeri per teleazionamento relay"));
    set(205, "871", "0", FaxNumbers, s("Abilitazione Numeri per riconoscimento Fax"));
    set(206, "872", "0", GeneralBlackList, s("Abilitazione Numeri black list generale"));
    set(237, "663", "4", General, s("Timer durata chiamate tra linee esterne"));
    // For i = 2 this fills slot 240 with code 453, slots 279 to 282 with codes 3130 to 3133, slot
    // 285 with 323 and slot 288 with 333.
    for (int i = 0; i < 3; ++i) {
        set(238 + i, QByteArray::number(451 + i).constData(), "00010010", kLine[i], s("Parametri linea urbana"),
            2, 4);
        const char *const disa[4] = {"Scelta messaggio disa giorno", "Scelta messaggio disa notte",
                                     "Scelta messaggio disa sab/dom", "Scelta messaggio disa jolly"};
        // Four slots per line, in the order of the disa texts: j is the position in that array and
        // the last digit of the code.
        for (int j = 0; j < 4; ++j)
            set(271 + 4 * i + j, QByteArray::number(3110 + 10 * i + j).constData(), "30", kLine[i], s(disa[j]));
        set(283 + i, QByteArray::number(321 + i).constData(), "0", kLine[i], s("Abilita/Disabilita Disa jolly"));
        set(286 + i, QByteArray::number(331 + i).constData(), "2", kLine[i],
            s("Squilli prima della risposta DISA"));
    }

    // Registration order, which transfers and saved files follow.
    std::vector<int> order;
    // Both ends are included, so add(5, 5) registers the single slot 5.
    const auto add = [&order](int from, int to) {
        for (int n = from; n <= to; ++n)
            order.push_back(n);
    };
    // Together the ranges name every slot from 0 to 288 once. The jumps are part of the order: 5
    // comes before 4, 33 before 32 and 117 before 116, so sorting or merging ranges would change
    // what transfers and files follow.
    add(237, 237); add(271, 288); add(0, 3); add(238, 240); add(5, 5); add(4, 4); add(6, 6);
    add(13, 29); add(126, 126); add(30, 30); add(31, 31); add(33, 33); add(32, 32); add(34, 34);
    add(35, 35); add(52, 52); add(64, 66); add(39, 39); add(53, 63); add(45, 51); add(67, 72);
    add(38, 38); add(7, 12); add(36, 36); add(37, 37); add(40, 44); add(73, 114); add(241, 270);
    add(115, 115); add(117, 117); add(116, 116); add(118, 125); add(194, 203); add(127, 193);
    add(204, 236);
    // Compares the number of entries and not which ones they are, and is left out of builds
    // without assertions. After changing a range, check by hand that no slot is doubled or left
    // out.
    Q_ASSERT(order.size() == size_t(kGeneralParams));

    // From here on n is still the slot number; the order shows only in the sequence of the pushes
    // into m_items.
    for (int n : order) {
        const Def &def = d[size_t(n)];
        CGeneralParam &p = m_params[size_t(n)];
        p.Init(def.code, def.index, def.value, def.mask, def.level, def.type);
        p.SetDescription(def.description);
        p.SetSubtype(def.subtype);
        // Keeps the address of the element, so m_params must not move or be resized while m_items
        // is in use.
        m_items.push_back(&p);
    }
    // Slot 31, code 761, is picked by its place in m_params and not by its position in the
    // registration order.
    m_params[31].tiedToMode = 1;
}
