/*
 * Places the present devices on a grid, then paints and describes them there. walk works out the
 * positions; AssignLampRects stores them in the devices and RebuildTooltips repeats the same walk,
 * so lamps and tooltips fall on the same squares. Size and orientation are copied into the devices
 * as flags, by which each picks its own rectangle when drawn. After a change in the presence,
 * group or order of devices, both walks are needed again.
 */
#include "monitor/LampField.h"

#include "monitor/DeviceTable.h"
#include "platform/core/Locale.h"

#include <QPainter>

namespace {
QString tr(const char *italian)
{
    return CLocale::Tr(QString::fromUtf8(italian));
}

QString line(const QString &label, const QString &value)
{
    return QStringLiteral("%1 %2<br>").arg(label, value);
}
} // namespace

CLampField::CLampField(CDeviceTable &table) : m_table(table)
{
    InitLayoutTables();
}

void CLampField::InitLayoutTables()
{
    // Columns are 27 apart, 20 for the lamp and 7 of gap. Normal rows are 32 apart: the picture
    // takes 20, its label 10, and 2 stay free. Small rows need only the label and are 22 apart.
    for (int r = 0; r < kHorzRows; ++r) {
        for (int c = 0; c < kLong; ++c) {
            const int left = 7 + 27 * c;
            m_horzNormal[size_t(r)][size_t(c)] = QRect(left, r == 0 ? 12 : 44, 20, 20);
            m_horzSmall[size_t(r)][size_t(c)] = QRect(left, r == 0 ? 12 : 34, 20, 10);
        }
    }
    static const int lefts[kVertColumns] = {7, 34, 61};
    for (int r = 0; r < kLong; ++r) {
        for (int c = 0; c < kVertColumns; ++c) {
            m_vertNormal[size_t(r)][size_t(c)] = QRect(lefts[c], 12 + 32 * r, 20, 20);
            m_vertSmall[size_t(r)][size_t(c)] = QRect(lefts[c], 12 + 22 * r, 20, 10);
        }
    }
}

QRect CLampField::Cell(int table, int row, int column) const
{
    const bool horz = table == HorzNormal || table == HorzSmall;
    const int rows = horz ? kHorzRows : kLong;
    const int columns = horz ? kLong : kVertColumns;
    // A position past the table, such as column 40 in a horizontal one, gives an empty rectangle
    // instead of a read outside the array.
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return {};
    switch (table) {
    case HorzNormal: return m_horzNormal[size_t(row)][size_t(column)];
    case HorzSmall: return m_horzSmall[size_t(row)][size_t(column)];
    case VertNormal: return m_vertNormal[size_t(row)][size_t(column)];
    case VertSmall: return m_vertSmall[size_t(row)][size_t(column)];
    default: return {};
    }
}

// Absent devices get the flag too, so it is right once they become present. A device that joins
// the list later needs another call.
void CLampField::SetSmallLamps(bool small)
{
    m_small = small;
    for (CLampDevice *d : m_table.GetDeviceList())
        d->SetLabelOnly(small ? 1 : 0);
}

void CLampField::SetHorizontal(bool horizontal)
{
    m_horizontal = horizontal;
    for (CLampDevice *d : m_table.GetDeviceList())
        d->SetLayoutFlag(horizontal ? 1 : 0);
}

template <class Fn>
void CLampField::walk(Fn fn) const
{
    // A new group starts after an empty column (row); a half-filled one stays so.
    int previousGroup = 0;
    // The horizontal position is row r (0 or 1) in column c, the vertical one is row v and column
    // k (0 to 2); both advance together.
    int c = 0, r = 0, v = 0, k = 0;
    for (CLampDevice *d : m_table.GetDeviceList()) {
        if (!d->IsPresent())
            continue;
        if (d->GetGroup() != previousGroup) {
            previousGroup = d->GetGroup();
            // When r is 1 the current column is half filled, so 2 is added to pass it and the
            // empty column. Three devices of group 0 take columns 0, 0 and 1, and the next group
            // starts in column 3. With four devices c is already 2, and adding 1 gives 3 as well.
            c += r == 1 ? 2 : 1;
            r = 0;
            v += k != 0 ? 2 : 1;
            k = 0;
        }
        fn(d, r, c, v, k);
        if (r == 1) {
            r = 0;
            ++c;
        } else {
            r = 1;
        }
        if (k == 2) {
            k = 0;
            ++v;
        } else {
            ++k;
        }
    }
}

// Stores the cells of the four tables at once, so a later switch of size or orientation needs only
// the flags. It also reloads the picture row, which picks up a changed kind.
bool CLampField::AssignLampRects()
{
    walk([this](CLampDevice *d, int r, int c, int v, int k) {
        d->LoadBitmapIds();
        d->SetLayoutRect(HorzNormal, Cell(HorzNormal, r, c));
        d->SetLayoutRect(HorzSmall, Cell(HorzSmall, r, c));
        d->SetLayoutRect(VertNormal, Cell(VertNormal, v, k));
        d->SetLayoutRect(VertSmall, Cell(VertSmall, v, k));
    });
    return true;
}

bool CLampField::RebuildTooltips()
{
    m_tools.RemoveAllTools();
    const int table = m_horizontal ? (m_small ? HorzSmall : HorzNormal) : (m_small ? VertSmall : VertNormal);
    walk([&](CLampDevice *d, int r, int c, int v, int k) {
        const QRect cell = m_horizontal ? Cell(table, r, c) : Cell(table, v, k);
        const QRect tool(cell.left(), cell.top(), 20, m_small ? 10 : 20);
        m_tools.AddTool(d->GetCode(), tool, BuildDeviceTooltip(d));
    });
    return true;
}

QString CLampField::BuildDeviceTooltip(const CLampDevice *d)
{
    if (!d)
        return {};
    // Number, name and status text are escaped because the tooltip is rich text, where a less-than
    // sign would start a tag.
    QString text = QStringLiteral("<b>%1</b> %2<br><hr><br>")
                       .arg(d->GetNumber().toHtmlEscaped(), d->GetName().toHtmlEscaped());
    const QString kind = DeviceKindCaption(d->GetKind(), d->IsPrivateLine());
    if (!kind.isEmpty())
        text += CLocale::Tr(kind) + QStringLiteral("<br>");
    if (!d->GetStatusText().isEmpty())
        text += d->GetStatusText().toHtmlEscaped() + QStringLiteral("<br>");
    if (!d->IsStateKnown())
        text += tr("Stato sconosciuto: centralino non collegato") + QStringLiteral("<br>");
    // The three ring settings share one known flag, so testing the day ring covers them.
    if (d->GetDayRing() >= 0) {
        text += line(tr("Soneria giorno"), tr(d->GetDayRing() ? "Abilitata" : "Disabilitata"));
        text += line(tr("Soneria notte"), tr(d->GetNightRing() ? "Abilitata" : "Disabilitata"));
        text += line(tr("Tono di avviso"), tr(d->GetWarningTone() ? "Abilitati" : "Disabilitati"));
    }
    if (d->IsLineSettingsKnown()) {
        const unsigned char services[3] = {d->GetDayService(), d->GetNightService(), d->GetWeekendService()};
        const char *periods[3] = {"Giorno", "Notte", "Sabato/Domenica"};
        for (int i = 0; i < 3; ++i) {
            const char *service = services[i] == 1   ? "Abilitazione Fax"
                                  : services[i] == 2 ? "Abilitazione Disa"
                                  : services[i] == 3 ? "Abilitazione Disa/Fax"
                                                     : nullptr;
            if (service)
                text += line(tr(service), tr(periods[i]));
        }
    }
    if (d->GetDndActive()) {
        const QString from = tr("Non disturbare per chiamate provenienti da");
        if (d->GetDndSource(0))
            text += line(from, tr("interni"));
        for (int i = 1; i <= 3; ++i) {
            if (d->GetDndSource(i))
                text += QStringLiteral("%1 %2 %3<br>").arg(from, tr("campanello"), QString::number(i));
        }
        for (int i = 1; i <= 3; ++i) {
            if (d->GetDndSource(3 + i))
                text += QStringLiteral("%1 %2 %3<br>").arg(from, tr("Linea"), QString::number(i));
        }
    }
    return text;
}

void CLampField::Paint(QPainter &painter, const QRect &client)
{
    painter.fillRect(client, Qt::white);
    // The fill has wiped the lamps, so the remembered pictures are reset first; otherwise Draw
    // would skip unchanged idle lamps and leave their places white.
    for (CLampDevice *d : m_table.GetDeviceList()) {
        if (d->IsPresent())
            d->SetLastBitmapDrawn(0);
    }
    for (CLampDevice *d : m_table.GetDeviceList()) {
        if (d->IsPresent())
            d->Draw(painter);
    }
}

int CLampField::OnBlinkTimer(QPainter &painter)
{
    m_blinkPhase = m_blinkPhase ? 0 : 1;
    BlinkAll(painter, m_blinkPhase);
    return m_blinkPhase;
}

// The remembered pictures are kept here, so an unchanged idle lamp with a picture is not painted
// again, while one whose state has changed since the last pass is brought up to date.
bool CLampField::BlinkAll(QPainter &painter, int phase)
{
    for (CLampDevice *d : m_table.GetDeviceList()) {
        if (!d->IsPresent())
            continue;
        d->SetBlinkPhase(phase);
        d->Draw(painter);
    }
    return true;
}
