/*
 * Writes the tariff report straight to disk, piece by piece, as HTML mark-up. BeginReport opens
 * the file, the paragraph, rule and table writers append to it, and EndReport adds the closing
 * tags and closes it. They all go through write(), which does nothing while the file is not open,
 * so a failed open needs no check in between. WriteTariffTables drives the whole sequence from the
 * document's providers.
 */
#include "lcr/HtmlReport.h"

#include "settings/Utility.h"
#include "platform/core/Locale.h"

namespace {
const char *const kCategories[kLcrCategories] = {"Locali", "Nazionali", "Internazionali", "Cellulari"};
const char *const kDays[kLcrDayTypes] = {"Feriali", "Sabato", "Domenica"};

// Hours and minutes padded with spaces, as the report has always shown them.
QString bandTime(qint32 value)
{
    int h = 0, m = 0;
    LcrTime::Split(value, &h, &m);
    // Five past eight comes out as " 8: 5".
    return QString::asprintf("%2d:%2d", h, m);
}

void writeBandTable(CHtmlReportFile &report, const LcrBandList &bands, const QString &dayName)
{
    if (bands.isEmpty())
        return;
    report.BeginTable(dayName, 3);
    report.WriteRow({Loc("Ora inizio"), Loc("Ora fine"), Loc("Costo al minuto")}, true);
    for (const LcrBand &b : bands)
        report.WriteRow({bandTime(b.start), bandTime(b.end), QString::asprintf("%.4f", double(b.costPerMinute))},
                        false);
    report.EndTable();
}
} // namespace

CHtmlReportFile::CHtmlReportFile()
    : m_filePath(CUtility::GetTmpFileFolder() + QString::fromLatin1(kFileName))
{
}

CHtmlReportFile::~CHtmlReportFile()
{
    // A report dropped before EndReport() is closed here without its closing tags.
    if (m_file.isOpen())
        m_file.close();
}

QString CHtmlReportFile::Escape(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // UCS-4 joins surrogate pairs, so a character beyond 16 bits becomes one reference instead of
    // two halves.
    const QList<uint> codes = text.toUcs4();
    for (const uint c : codes) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default:
            if (c >= 0x20 && c < 0x7F)
                out += QChar(char16_t(c));
            else if (c >= 0xA0)
                out += QStringLiteral("&#%1;").arg(c);
            // control characters have no place in a report line
        }
    }
    return out;
}

void CHtmlReportFile::write(const QString &markup)
{
    if (!m_file.isOpen())
        return;
    QString text = markup;
    // The file is opened without QIODevice::Text, so line ends are converted here and only once.
    // toLatin1() loses nothing because Escape() has already reduced the texts to ASCII.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    m_file.write(text.toLatin1());
}

// The path comes back even when the open fails; IsOpen() tells the difference. An earlier report
// still open is closed first, since QFile does not take a new name while open.
QString CHtmlReportFile::BeginReport(const QString &title)
{
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(m_filePath);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString t = Escape(title);
        write(QStringLiteral("<HTML>\n"));
        write(QStringLiteral("<HEAD>\n"));
        write(QStringLiteral("<TITLE> %1</TITLE>").arg(t));
        write(QStringLiteral("</HEAD>\n"));
        write(QStringLiteral("<body Text=\"#000000\" link=\"#000000\" alink=\"#000000\" vlink=\"#000000\">\n"));
        write(QStringLiteral("<BR> <H1 align=center><font size=5>%1</font></H1>").arg(t));
    }
    return m_filePath;
}

void CHtmlReportFile::EndReport()
{
    if (!m_file.isOpen())
        return;
    write(QStringLiteral("</BODY>\n"));
    write(QStringLiteral("</HTML>\n"));
    m_file.close();
}

void CHtmlReportFile::WriteParagraph(const QString &text, int alignment, int size)
{
    const char *align = alignment == 1 ? "center" : alignment == 2 ? "right" : "left";
    // The text goes in last, so a %1 or %2 inside it is not taken for a place marker. The mask
    // turns a size of 260 into 4.
    write(QStringLiteral("<P align=%1><font size=%2>%3</font></P>")
              .arg(QLatin1String(align))
              .arg(size & 0xFF)
              .arg(Escape(text)));
}

void CHtmlReportFile::WriteRule(int size, bool noShade)
{
    write(noShade ? QStringLiteral("<HR size=%1 noshade>").arg(size) : QStringLiteral("<HR size=%1>").arg(size));
}

void CHtmlReportFile::BeginTable(const QString &title, int columns)
{
    write(QStringLiteral("<table border width=\"100%\">\n"));
    write(QStringLiteral("<tr><th colspan=%1> %2</th>\n").arg(columns).arg(Escape(title)));
}

void CHtmlReportFile::WriteRow(const QStringList &cells, bool isHeader)
{
    const QLatin1String open(isHeader ? "<th>" : "<td>");
    const QLatin1String close(isHeader ? "</th>" : "</td>");
    QString row = QStringLiteral("<tr>");
    for (const QString &cell : cells)
        row += open + Escape(cell) + close;
    write(row + QLatin1Char('\n'));
}

void CHtmlReportFile::EndTable()
{
    write(QStringLiteral("</table>\n"));
}

// Providers not in use are left out, and so are categories without bands.
void WriteTariffTables(CHtmlReportFile &report, const CLcrDocument &doc)
{
    report.BeginReport(Loc("TABELLA TARIFFE PROVIDER"));
    for (const LcrProvider &p : doc.providers) {
        if (!p.InUse())
            continue;
        const QString prefix = Loc("Prefisso");
        // The arg() overload with several strings replaces all markers in one pass, so a provider
        // name containing %2 stays as it is.
        const QString heading = p.name.isEmpty() ? QStringLiteral("(%1: %2)").arg(prefix, p.prefix)
                                                 : QStringLiteral("%1 (%2: %3)").arg(p.name, prefix, p.prefix);
        report.WriteParagraph(heading, 1, 4);
        report.WriteRule(4, true);
        for (int c = 0; c < kLcrCategories; ++c) {
            // The category heading is written only if at least one day type has bands;
            // writeBandTable then skips the day types that have none.
            bool any = false;
            for (int d = 0; d < kLcrDayTypes; ++d)
                any = any || !p.bands[d][c].isEmpty();
            if (!any)
                continue;
            report.WriteParagraph(Loc(kCategories[c]), 0, 3);
            for (int d = 0; d < kLcrDayTypes; ++d)
                writeBandTable(report, p.bands[d][c], Loc(kDays[d]));
        }
    }
    report.EndReport();
}
