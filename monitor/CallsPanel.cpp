/*
 * Shows the calls in progress as tiles of two or three parties, each with pictures, numbers,
 * joining lines, running markers and time labels. The fixed part is drawn into m_panel; Paint
 * copies it to m_surface, where labels and markers then draw and report the changed area through
 * the shared context. Initialize must come first, then LayoutTiles, which places the tiles and
 * calls RedrawCalls to fill them from the device table. After that Animate moves the markers and
 * Tick advances the times, without a redraw of the panel.
 */
#include "monitor/CallsPanel.h"

#include "monitor/ClampIniFile.h"
#include "monitor/DeviceTable.h"
#include "monitor/LampPictures.h"
#include "platform/core/Locale.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace {
// Converts points to pixels with the resolution of the painted device: 10 points at 96 dpi give 13
// pixels. The lower limit of 1 is needed because a font refuses a pixel size of 0.
QFont labelFont(const QPainter &painter, int pointSize)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(qMax(1, qRound(pointSize * dpi / 72.0)));
    return font;
}

void notify(CallsPanelContext *context, const QRect &rect)
{
    if (context && context->changed)
        context->changed(rect);
}

// 0 stands for no picture; the range check keeps an unknown kind from reading past the icon table.
int idleImage(const CLampDevice &d)
{
    return d.GetKind() < kDeviceKinds ? LampIconTable()[d.GetKind()][LAMP_IDLE] : 0;
}
} // namespace

// Mode 2 hides the last three characters: "0551234" becomes "0551***", while "12" becomes "**", so
// the length stays visible. Other modes return the text unchanged.
QString CallsListNumber(const QString &status, int callsPanelMode)
{
    if (callsPanelMode != 2)
        return status;
    if (status.size() <= 3)
        return QString(status.size(), QLatin1Char('*'));
    return status.left(status.size() - 3) + QStringLiteral("***");
}

// ---- marker ----

void CDotRunner::SetRange(int x1, int y1, int x2, int y2)
{
    m_start = QPoint(x1, y1);
    m_end = QPoint(x2, y2);
    m_pos = m_start;
    // Equal y values choose horizontal travel; any other range runs vertically and keeps the x of
    // its start.
    m_horizontal = y1 == y2;
}

void CDotRunner::Step()
{
    // The first step only moves the marker. AddParty spends it at once, so nothing is inverted on
    // a surface that Paint is about to replace.
    if (m_firstStep) {
        m_firstStep = false;
    } else if (m_context && m_context->surface) {
        // Inverting twice gives the line back, so the marker leaves no trace behind.
        QImage &surface = *m_context->surface;
        // Cutting the block to the image keeps the writes below inside it; a block wholly outside
        // gives an empty rectangle and the loop does not run.
        const QRect block = Block().intersected(surface.rect());
        for (int y = block.top(); y <= block.bottom(); ++y) {
            // Needs 32-bit pixels, which Initialize provides with Format_RGB32. The mask flips the
            // three colour bytes and leaves the top one alone.
            auto *row = reinterpret_cast<QRgb *>(surface.scanLine(y));
            for (int x = block.left(); x <= block.right(); ++x)
                row[x] ^= 0x00FFFFFFu;
        }
        notify(m_context, block);
    }
    if (m_horizontal) {
        m_pos.rx() += kBlock * m_direction;
        // The turn comes only after the position has passed an end, so a marker can stand up to
        // one step beyond its range.
        if (m_pos.x() < m_start.x() || m_pos.x() > m_end.x())
            m_direction = -m_direction;
    } else {
        m_pos.ry() += kBlock * m_direction;
        if (m_pos.y() < m_start.y() || m_pos.y() > m_end.y())
            m_direction = -m_direction;
    }
}

// ---- time label ----

void CTimeLabel::Draw(bool advance)
{
    if (!m_device || !m_context || !m_context->surface)
        return;
    // With the detail setting on, phases 0 to 3 show the elapsed time and 4 to 6 the name; with it
    // off the name is always shown. The phase lives in the device, so it survives when RedrawCalls
    // makes new labels.
    int p = m_device->GetLabelPhase();
    const bool detail = m_context->settings && m_context->settings->callerDisplayDetail;
    const bool time = p <= 3 && detail;
    const QString text = time ? m_device->GetElapsed().toString(QStringLiteral("hh:mm:ss")) : m_device->GetName();
    // The text was chosen above, so the new phase takes effect at the next drawing. A device
    // without a name goes from 3 straight back to 0 and keeps showing its time instead of three
    // blank ticks.
    if (advance) {
        p = p >= 6 ? 0 : p + 1;
        if (time && p > 3 && m_device->GetName().isEmpty())
            p = 0;
        m_device->SetLabelPhase(p);
    }

    QPainter painter(m_context->surface);
    // An empty clip means no limit, both here and in the area reported below.
    if (!m_clip.isEmpty())
        painter.setClipRect(m_clip);
    const QFontMetrics metrics(labelFont(painter, m_pointSize));
    const int width = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
    // Whatever the label showed before goes, the party's picture above stays.
    const QRect band(m_rect.left(), m_rect.top(), qMax(m_lastWidth, width), metrics.height());
    painter.fillRect(band, Qt::white);
    if (!text.isEmpty())
        CCallTile::DrawLabel(painter, text, m_rect, m_pointSize, false, true, true);
    // Kept for the next drawing, which must wipe the wider of the two texts: a short name after a
    // long time would otherwise leave its ends behind.
    m_lastWidth = width;
    m_lastText = text;
    notify(m_context, m_clip.isEmpty() ? band : band.intersected(m_clip));
}

// ---- tile ----

void CCallTile::SetGeometry(int x, int y, int width, int height)
{
    m_x = x;
    m_y = y;
    m_width = width;
    m_height = height;
    // Cells are a third of the tile and relative to its corner. With a 90 by 90 tile, two parties
    // stand at (5, 30) and (55, 30); three stand at (5, 5), (55, 5) and (30, 55).
    m_thirdWidth = width / 3;
    m_thirdHeight = height / 3;
    const QSize cell(m_thirdWidth, m_thirdHeight);
    m_twoCells = {QRect(QPoint(5, m_thirdHeight), cell), QRect(QPoint(2 * m_thirdWidth - 5, m_thirdHeight), cell)};
    m_threeCells = {QRect(QPoint(5, 5), cell), QRect(QPoint(2 * m_thirdWidth - 5, 5), cell),
                    QRect(QPoint(m_thirdWidth, 2 * m_thirdHeight - 5), cell)};
    // Tooltips are tied to cell positions, so they are registered again after a move. Markers and
    // labels keep their old coordinates until RedrawCalls makes new ones, which LayoutTiles asks
    // for at its end.
    if (m_count >= 2) {
        removeTools(m_count);
        addTools();
    }
}

// The same party has a different cell with two parties than with three, so m_count must be up to
// date before this is called. Positions without a cell give an empty rectangle.
QRect CCallTile::PartyCell(int party) const
{
    if (party < 0 || party >= kParties)
        return {};
    if (m_count >= 3)
        return m_threeCells[size_t(party)].translated(m_x, m_y);
    return party < 2 ? m_twoCells[size_t(party)].translated(m_x, m_y) : QRect();
}

// Registers tooltips by device code; removeTools uses the same codes, so it has to run before the
// parties are reset.
void CCallTile::addTools()
{
    if (!m_context || !m_context->tools || !m_context->table)
        return;
    for (int i = 0; i < m_count && i < kParties; ++i) {
        const Party &p = m_parties[size_t(i)];
        if (p.code == CLampDevice::kFree)
            continue;
        m_context->tools->AddTool(p.code, PartyCell(i),
                                  BuildPartyTooltip(*m_context->table, m_context->table->Lookup(p.code)));
    }
}

void CCallTile::removeTools(int parties)
{
    if (!m_context || !m_context->tools)
        return;
    for (int i = 0; i < parties && i < kParties; ++i)
        m_context->tools->RemoveTool(m_parties[size_t(i)].code);
}

std::unique_ptr<CTimeLabel> CCallTile::newLabel(int party, CLampDevice *device)
{
    const QRect cell = PartyCell(party);
    // The text size follows the tile's height, so larger tiles get larger labels.
    const int size = int(kLabelFactor * m_thirdHeight);
    // A label stays within the tile's columns; the first of three parties also stops
    // short of the line down to the third, which its band would wipe out.
    int right = m_x + m_width;
    if (m_count == 3 && party == 0)
        right = m_x + m_thirdWidth + m_thirdWidth / 2 - 1;
    // The rectangle starts 3 pixels below the picture and has no height, since Draw takes that
    // from the font. The clip is made so tall that it limits only the columns.
    return std::make_unique<CTimeLabel>(m_context, device,
                                        QRect(cell.left(), cell.top() + cell.height() + 3, cell.width(), 0), size,
                                        QRect(m_x, 0, right - m_x, 1 << 24));
}

// Returns true only when the device takes a place in the tile. One party alone is stored but draws
// nothing; the second makes the tile active, and the third rearranges it.
bool CCallTile::AddParty(CLampDevice *device)
{
    if (!device)
        return false;
    // Comes before the checks below, so the list also shows devices with a status text that get no
    // place in the tile because of their lamp state or because it is full.
    if (m_context && m_context->callsList && !device->GetStatusText().isEmpty())
        m_context->callsList->AddCall(*device);
    const unsigned char state = device->GetLampState();
    if (state != LAMP_RED_TIMED && state != LAMP_GREEN)
        return false;
    Party *slot = nullptr;
    for (Party &p : m_parties) {
        if (p.code == CLampDevice::kFree) {
            slot = &p;
            break;
        }
    }
    if (!slot)
        return false;
    // Number, name and status are copied as they are now, and Draw prints the copied number; the
    // picture and waiting devices are looked up again by code at each drawing.
    slot->code = device->GetCode();
    slot->state = state;
    slot->number = device->GetNumber();
    slot->name = device->GetName();
    slot->status = device->GetStatusText();
    slot->connected = device->GetConnectedDevice();
    ++m_count;
    if (m_count == 1)
        return true;

    m_active = true;
    CDeviceTable *table = m_context ? m_context->table : nullptr;
    auto deviceOf = [&](int i) { return table ? table->Lookup(m_parties[size_t(i)].code) : nullptr; };
    const int tw = m_thirdWidth, th = m_thirdHeight;
    if (m_count == 2) {
        m_markers[0] = std::make_unique<CDotRunner>(m_context);
        const int y = m_y + th + th / 2 + 3;
        // Starts 2 pixels above the line that Draw puts at th + th / 2 + 5, so the marker runs
        // along it.
        m_markers[0]->SetRange(m_x + tw + 5, y, m_x + 2 * tw - 10, y);
        m_markers[0]->Step();
        for (int i = 0; i < 2; ++i) {
            m_labels[size_t(i)] = newLabel(i, deviceOf(i));
            m_labels[size_t(i)]->Draw(false);
        }
        // Both ends of one call count the same time.
        CLampDevice *d0 = deviceOf(0);
        CLampDevice *d1 = deviceOf(1);
        if (d0 && d1) {
            // Whichever party names the other as its connected device passes on its time; party 0
            // is asked first. If neither does, both keep their own.
            if (m_parties[1].code == m_parties[0].connected)
                d1->SetElapsedSeconds(d0->GetElapsedSeconds());
            else if (m_parties[1].connected == m_parties[0].code)
                d0->SetElapsedSeconds(d1->GetElapsedSeconds());
        }
        addTools();
    } else {
        // With m_count now 3 every cell has moved: the two old tooltips are removed by code, and
        // markers and labels are replaced by new ones at the new positions.
        removeTools(2);
        m_markers[0] = std::make_unique<CDotRunner>(m_context);
        const int y = m_y + 5 + th / 2 + 3;
        m_markers[0]->SetRange(m_x + tw + 5, y, m_x + 2 * tw - 10, y);
        m_markers[1] = std::make_unique<CDotRunner>(m_context);
        const int x = m_x + tw + tw / 2 - 2;
        m_markers[1]->SetRange(x, m_y + 5 + th / 2 + 8, x, m_y + 2 * th - 10);
        m_markers[0]->Step();
        m_markers[1]->Step();
        for (int i = 0; i < 3; ++i) {
            m_labels[size_t(i)] = newLabel(i, deviceOf(i));
            m_labels[size_t(i)]->Draw(false);
        }
        addTools();
    }
    return true;
}

// Tooltips go first, because removing them needs the party codes and the count that are reset
// below.
void CCallTile::Clear()
{
    if (m_count >= 2)
        removeTools(m_count);
    for (Party &p : m_parties)
        p = Party{};
    for (auto &m : m_markers)
        m.reset();
    for (auto &l : m_labels)
        l.reset();
    m_count = 0;
    m_active = false;
}

void CCallTile::ClearWaitingSlots()
{
    if (!m_context || !m_context->table)
        return;
    for (const Party &p : m_parties) {
        if (CLampDevice *d = m_context->table->Lookup(p.code))
            d->ClearWaiting();
    }
}

// Paints the fixed part into the panel image; labels and markers are left to the surface. A party
// whose device is no longer in the table ends the drawing at once, joining lines included.
void CCallTile::Draw(QPainter &panel)
{
    if (m_count < 2 || !m_context || !m_context->table)
        return;
    const CDeviceTable &table = *m_context->table;
    for (int i = 0; i < kParties; ++i) {
        const Party &p = m_parties[size_t(i)];
        if (p.code == CLampDevice::kFree)
            continue;
        const CLampDevice *d = table.Lookup(p.code);
        if (!d)
            return;
        const int image = idleImage(*d);
        if (!image)
            continue;
        const QRect cell = PartyCell(i);
        bool transparent = false;
        if (d->HasWaiting()) {
            const CLampDevice *waiting = table.Lookup(d->GetWaiting(0));
            if (!waiting)
                continue;
            // The waiting device is painted first and 5 pixels further in, so that it shows from
            // behind. The party's own picture must then be transparent, or its white ground would
            // wipe it out.
            DrawBitmap(panel, cell.left() + 5, cell.top() + 5, idleImage(*waiting), cell.width(), cell.height(), true);
            transparent = true;
        }
        DrawBitmap(panel, cell.left(), cell.top(), image, cell.width(), cell.height(), transparent);
        const int s = int(kLabelFactor * cell.height());
        // The lower party of three has the upper parties' time labels just above its
        // picture: its number goes beside the picture's foot.
        QPoint number(cell.left(), cell.top() - 2 * s);
        if (m_count == 3 && i == 2)
            number = QPoint(cell.left() + cell.width() + 3,
                            cell.top() + cell.height() - QFontMetrics(labelFont(panel, s)).height());
        DrawLabel(panel, p.number, QRect(number, QSize()), s, false, true);
    }
    const int tw = m_thirdWidth, th = m_thirdHeight;
    panel.save();
    panel.setPen(QPen(Qt::black, 1));
    if (m_count == 2) {
        const int yl = m_y + th + th / 2 + 5;
        panel.drawLine(m_x + tw + 5, yl, m_x + 2 * tw - 5, yl);
    } else {
        // Three parties get a horizontal line between the upper two and a vertical one from its
        // middle down to the third: the same paths the two markers follow.
        const int yl = m_y + 5 + th / 2 + 5;
        const int xv = m_x + tw + tw / 2;
        panel.drawLine(m_x + tw + 5, yl, m_x + 2 * tw - 5, yl);
        panel.drawLine(xv, m_y + 2 * th - 5, xv, yl);
    }
    panel.restore();
}

void CCallTile::Animate()
{
    if (!m_active)
        return;
    for (auto &m : m_markers) {
        if (m)
            m->Step();
    }
}

void CCallTile::DrawTimeLabels(bool advance)
{
    for (auto &l : m_labels) {
        if (l)
            l->Draw(advance);
    }
}

// The text is rich text, so everything taken from the device is escaped; a "<" in a name would
// otherwise be read as markup. A null device gives an empty tooltip.
QString CCallTile::BuildPartyTooltip(const CDeviceTable &table, const CLampDevice *d)
{
    if (!d)
        return {};
    QString text = QStringLiteral("<b>%1</b> %2<br><hr><br>")
                       .arg(d->GetNumber().toHtmlEscaped(), d->GetName().toHtmlEscaped());
    const QString kind = DeviceKindCaption(d->GetKind(), false);
    if (!kind.isEmpty())
        text += CLocale::Tr(kind) + QStringLiteral("<br>");
    if (!d->GetStatusText().isEmpty())
        text += d->GetStatusText().toHtmlEscaped() + QStringLiteral("<br>");
    for (int slot = 0; slot < 2; ++slot) {
        if (const CLampDevice *w = table.Lookup(d->GetWaiting(slot)))
            text += QStringLiteral("%1 %2<br>").arg(w->GetNumber().toHtmlEscaped(),
                                                    CLocale::Tr(QStringLiteral("in attesa")));
    }
    return text;
}

// Returns the area of the text measured from the rectangle's corner, which is also all that gets a
// background, even if the rectangle is wider. With sizeToText the given size is ignored, so
// callers may pass an empty one.
QRect CCallTile::DrawLabel(QPainter &painter, const QString &text, QRect rect, int pointSize, bool highlight,
                           bool sizeToText, bool centred)
{
    const QFont font = labelFont(painter, pointSize);
    const QFontMetrics metrics(font);
    const QSize extent(metrics.horizontalAdvance(text), metrics.height());
    if (sizeToText)
        rect = QRect(rect.topLeft(), extent);
    painter.save();
    painter.fillRect(QRect(rect.topLeft(), extent), highlight ? QColor(255, 0, 0) : QColor(Qt::white));
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(rect, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
    return QRect(rect.topLeft(), extent);
}

// A width or height of 0 or less takes the picture's own. An id without a picture paints nothing
// and returns 0 by 0; measureOnly returns the size without painting.
QSize CCallTile::DrawBitmap(QPainter &painter, int x, int y, int bitmapId, int width, int height, bool transparent,
                            bool measureOnly)
{
    const QSize own = LampPictures::OwnSize(bitmapId);
    if (own.isEmpty())
        return QSize(0, 0);
    const QSize size(width > 0 ? width : own.width(), height > 0 ? height : own.height());
    if (measureOnly)
        return size;
    if (!transparent)
        painter.fillRect(QRect(QPoint(x, y), size), Qt::white);
    painter.drawImage(QPoint(x, y), LampPictures::Picture(bitmapId, size));
    return size;
}

// ---- panel ----

CCallsPanel::CCallsPanel(CDeviceTable &table, CClampIniFile &settings) : m_table(table)
{
    m_context.table = &table;
    m_context.settings = &settings;
    m_context.surface = &m_surface;
    m_context.tools = &m_tools;
    for (CCallTile &t : m_tiles)
        t.Bind(&m_context);
}

CCallsPanel::~CCallsPanel()
{
    // Tiles let go of their markers and labels before the surface goes.
    for (CCallTile &t : m_tiles)
        t.Clear();
}

void CCallsPanel::Initialize(QSize screen)
{
    // A null image cannot be painted on, so an empty size becomes one pixel.
    if (screen.isEmpty())
        screen = QSize(1, 1);
    m_panel = QImage(screen, QImage::Format_RGB32);
    m_panel.fill(Qt::white);
    m_surface = m_panel.copy();
    // Until this is set, RedrawCalls and Paint return without doing anything.
    m_ready = true;
}

void CCallsPanel::LayoutTiles(int clientWidth)
{
    const int w = m_context.settings ? m_context.settings->tileWidth : CClampIniFile::kDefaultTile;
    const int h = m_context.settings ? m_context.settings->tileHeight : CClampIniFile::kDefaultTile;
    int x = 0, y = kFirstRow;
    for (int i = 0; i < kTiles; ++i) {
        // The first tile never wraps, so a window narrower than one tile gets one tile per row.
        // With tiles of 90 and a width of 300, a row holds three: the fourth would end at 360.
        if (i > 0) {
            x += w;
            if (x + w > clientWidth) {
                x = 0;
                y += h;
            }
        }
        m_tiles[size_t(i)].SetGeometry(x, y, w, h);
    }
    RedrawCalls();
}

void CCallsPanel::RedrawCalls()
{
    if (!m_ready)
        return;
    m_panel.fill(Qt::white);
    if (m_context.callsList)
        m_context.callsList->ClearCalls();
    // The slot counter runs on across the tiles, so calls close up without gaps: with calls in
    // slots 2 and 5, the first tile takes slot 2 and the second slot 5.
    int slot = 0;
    for (CCallTile &tile : m_tiles) {
        tile.Clear();
        while (slot < kSlots) {
            bool found = false;
            for (CLampDevice *d : m_table.GetDeviceList()) {
                if (d->IsPresent() && d->GetCallSlot() == slot) {
                    // A slot counts as found even if AddParty refuses its devices, so it still
                    // uses up a tile.
                    found = true;
                    tile.AddParty(d);
                }
            }
            ++slot;
            if (found)
                break;
        }
    }
    {
        // The block ends the painter before Paint copies the image it was drawing on.
        QPainter panel(&m_panel);
        for (CCallTile &tile : m_tiles) {
            if (tile.IsActive())
                tile.Draw(panel);
        }
    }
    Paint();
}

void CCallsPanel::Paint()
{
    if (!m_ready)
        return;
    // A fresh copy wipes the markers' inverted blocks and the old labels in one go. The context
    // points to the m_surface member itself, so its pointer stays valid after the assignment.
    m_surface = m_panel.copy();
    // The labels show what they showed; only the second's tick moves them on.
    for (CCallTile &tile : m_tiles) {
        if (tile.IsActive())
            tile.DrawTimeLabels(false);
    }
    notify(&m_context, m_surface.rect());
}

void CCallsPanel::Animate()
{
    for (CCallTile &tile : m_tiles)
        tile.Animate();
}

void CCallsPanel::Tick()
{
    // The table ticks first so that the labels drawn next show its new state.
    m_table.TickAll();
    for (CCallTile &tile : m_tiles)
        tile.DrawTimeLabels(true);
}

void CCallsPanel::ClearWaitingSlots()
{
    for (CCallTile &tile : m_tiles)
        tile.ClearWaitingSlots();
}
