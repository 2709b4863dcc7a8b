/*
 * Holds one lamp's state and turns it into paint. SetState derives the call timer from the change
 * of state, Tick advances it, and SetValue records the partner by the state just set. PrepareDraw
 * then picks rectangle, picture and colours from the state and the drawing flags, and Draw paints
 * the result. m_lastBitmap remembers the picture last shown so that an unchanged idle lamp can be
 * skipped. LoadBitmapIds has to run for the device's kind before pictures are drawn.
 */
#include "monitor/LampDevice.h"

#include "monitor/LampPictures.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

const std::array<BitmapIds, kDeviceKinds> &LampIconTable()
{
    // Rows are indexed by DeviceKind and columns by LampState, so both orders must follow the
    // enums. Red, timed red and blinking share one id in each row; a fax (row 2) in green (column
    // 3) gets 204.
    static const std::array<BitmapIds, kDeviceKinds> table{{
        {202, 203, 203, 185, 203}, // DTMF telephone
        {191, 228, 228, 226, 228}, // Director telephone
        {206, 207, 207, 204, 207}, // fax
        {224, 225, 225, 222, 225}, // answering machine
        {220, 221, 221, 218, 221}, // operator position
        {194, 195, 195, 236, 195}, // door phone
        {208, 209, 209, 208, 209}, // bell
        {216, 217, 217, 216, 217}, // paging
        {192, 193, 193, 186, 193}, // line
        {231, 232, 232, 229, 232}, // KTS telephone
    }};
    return table;
}

QString DeviceKindCaption(int kind, bool privateLine)
{
    switch (kind) {
    case KIND_DTMF_PHONE: return QStringLiteral("Telefono DTMF");
    case KIND_DIRECTOR_PHONE: return QStringLiteral("Telefono Director");
    case KIND_FAX: return QStringLiteral("Fax");
    case KIND_ANSWERING_MACHINE: return QStringLiteral("Segreteria");
    case KIND_OPERATOR: return QStringLiteral("Posto operatore");
    case KIND_DOOR_PHONE: return QStringLiteral("Citofono");
    case KIND_BELL: return QStringLiteral("Campanello");
    case KIND_PAGING: return QStringLiteral("Paging");
    case KIND_LINE: return privateLine ? QStringLiteral("Linea privata") : QStringLiteral("Linea Urbana");
    case KIND_KTS_PHONE: return QStringLiteral("Telefono KTS");
    default: return {};
    }
}

CLampDevice::CLampDevice(unsigned char code, unsigned char group, unsigned char portIndex, const QString &number,
                         unsigned char kind)
    : m_group(group), m_number(number), m_kind(kind), m_code(code), m_portIndex(portIndex)
{
}

// A new kind shows its pictures only after this has run again; a kind beyond the table keeps the
// row loaded before.
void CLampDevice::LoadBitmapIds()
{
    if (m_kind < kDeviceKinds)
        m_bitmapIds = LampIconTable()[m_kind];
}

bool CLampDevice::GetDndSource(int i) const
{
    return i >= 0 && i < kDndSources && m_dndSources[size_t(i)] != 0;
}

void CLampDevice::SetDndSource(int i, bool v)
{
    if (i >= 0 && i < kDndSources)
        m_dndSources[size_t(i)] = v ? 1 : 0;
}

void CLampDevice::SetState(unsigned char s)
{
    // A value above 4 changes neither state nor timer. SetLampState has no such check, which is
    // why PrepareDraw limits the state again.
    if (s > LAMP_BLINKING)
        return;
    switch (s) {
    case LAMP_IDLE:
    case LAMP_BLINKING:
        m_timerRunning = 0;
        m_restartArmed = 1;
        break;
    case LAMP_RED:
        // A call put on hold from green goes on counting.
        if (m_lampState == LAMP_GREEN) {
            // With the restart disarmed, a return to green keeps the count: green at 90 s, 10 s of
            // red, then green again goes on from 100 s.
            m_timerRunning = 1;
            m_restartArmed = 0;
        } else {
            m_timerRunning = 0;
            m_restartArmed = 1;
        }
        break;
    default: // LAMP_RED_TIMED, LAMP_GREEN
        // Changes between timed red and green keep the count. Coming from idle, blinking or a red
        // that did not follow green, the restart is armed and the count begins at 0.
        if (m_lampState != LAMP_RED_TIMED && m_lampState != LAMP_GREEN && m_restartArmed)
            m_elapsed = 0;
        m_timerRunning = 1;
        break;
    }
    // Stored last, because the cases above compare with the previous state.
    m_lampState = s;
}

// Reads m_lampState, so SetState must come first. Green stores v, timed red keeps the partner
// already there, and the other states drop it whatever v is.
void CLampDevice::SetValue(unsigned char v)
{
    switch (m_lampState) {
    case LAMP_GREEN: m_connected = v; break;
    case LAMP_RED_TIMED: break;
    default: m_connected = kFree; break;
    }
}

// Slot 0 is filled before slot 1, which is why HasWaiting need look only at slot 0. Codes are not
// compared, so one added twice takes both slots; with both taken the result is false.
bool CLampDevice::AddWaiting(unsigned char code)
{
    for (auto &slot : m_waiting) {
        if (slot == kFree) {
            slot = code;
            return true;
        }
    }
    return false;
}

void CLampDevice::ClearWaiting()
{
    m_waiting = {kFree, kFree};
}

void CLampDevice::ClearCall()
{
    SetState(LAMP_IDLE);
    m_callSlot = kFree;
    m_connected = kFree;
    m_statusText.clear();
    ClearWaiting();
}

void CLampDevice::SetStateKnown(bool known)
{
    if (known == m_stateKnown)
        return;
    m_stateKnown = known;
    m_lastBitmap = 0; // drawn again, greyed or not
}

void CLampDevice::Tick()
{
    if (m_timerRunning)
        m_elapsed = (m_elapsed + 1) % 86400;
}

QTime CLampDevice::GetElapsed() const
{
    return QTime(0, 0).addSecs(m_elapsed);
}

void CLampDevice::SetLayoutRect(int index, const QRect &r)
{
    if (index >= 0 && index < int(m_layoutRects.size()))
        m_layoutRects[size_t(index)] = r;
}

QRect CLampDevice::GetLayoutRect(int index) const
{
    return (index >= 0 && index < int(m_layoutRects.size())) ? m_layoutRects[size_t(index)] : QRect();
}

LampDrawing CLampDevice::PrepareDraw()
{
    LampDrawing d;
    // The index matches CLampField::Table, under which AssignLampRects stored the rectangles: 0
    // and 1 horizontal, 2 and 3 vertical, odd for small lamps.
    if (m_layoutFlag)
        d.rectIndex = m_labelOnly ? 1 : 0;
    else
        d.rectIndex = m_labelOnly ? 3 : 2;
    d.rect = m_layoutRects[size_t(d.rectIndex)];
    d.label = m_number;

    const int state = m_lampState <= LAMP_BLINKING ? int(m_lampState) : int(LAMP_IDLE);
    // An unknown state is remembered as the negated idle picture, which it shows greyed.
    const int id = m_stateKnown ? m_bitmapIds[size_t(state)] : -m_bitmapIds[LAMP_IDLE];
    // An idle fax gives 206 when known and -206 when unknown, so switching between the two counts
    // as a change.
    const bool changed = id != m_lastBitmap;
    if (changed)
        m_lastBitmap = id;

    if (!m_stateKnown) {
        if (!m_labelOnly && !changed)
            return d;
        d.draw = true;
        d.unknown = true;
        d.labelColour = LABEL_GREY;
        if (m_labelOnly) {
            d.labelRect = QRect(d.rect.left(), d.rect.top(), kLabelWidth, kLabelHeight);
        } else {
            d.picture = true;
            d.bitmapId = m_bitmapIds[LAMP_IDLE];
            d.labelRect = QRect(d.rect.left(), d.rect.top() + 20, kLabelWidth, kLabelHeight);
        }
        return d;
    }

    if (m_labelOnly) {
        switch (state) {
        case LAMP_IDLE: d.labelColour = LABEL_WHITE; break;
        case LAMP_RED:
        case LAMP_RED_TIMED: d.labelColour = LABEL_RED; break;
        case LAMP_GREEN: d.labelColour = LABEL_GREEN; break;
        default: d.labelColour = m_blinkPhase ? LABEL_RED : LABEL_WHITE; break;
        }
        d.labelRect = QRect(d.rect.left(), d.rect.top(), kLabelWidth, kLabelHeight);
        d.draw = true;
        return d;
    }

    // An idle lamp already on screen is left as it is.
    if (state == LAMP_IDLE && !changed)
        return d;
    d.draw = true;
    d.picture = true;
    // m_lastBitmap holds the blinking id even while phase 0 shows the idle picture, so a lamp that
    // then turns idle still counts as changed and is painted.
    d.bitmapId = (state == LAMP_BLINKING && m_blinkPhase == 0) ? m_bitmapIds[LAMP_IDLE] : id;
    d.labelColour = LABEL_WHITE;
    d.labelRect = QRect(d.rect.left(), d.rect.top() + 20, kLabelWidth, kLabelHeight);
    return d;
}

void CLampDevice::Draw(QPainter &painter)
{
    const LampDrawing d = PrepareDraw();
    if (!d.draw)
        return;
    DrawLabel(painter, d.label, d.labelRect, d.labelColour);
    if (d.picture)
        DrawBitmap(painter, d.bitmapId, d.rect.topLeft(), QSize(kPictureSize, kPictureSize));
    // The veil is about two thirds opaque (170 of 255) and has to follow the picture it greys.
    if (d.picture && d.unknown)
        painter.fillRect(QRect(d.rect.topLeft(), QSize(kPictureSize, kPictureSize)), QColor(192, 192, 192, 170));
}

QRect CLampDevice::DrawLabel(QPainter &painter, const QString &text, const QRect &rect, int colour, int pointSize,
                             bool sizeToText)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Points become pixels at the device's resolution: 7 points at 96 dpi give 9.33, rounded to 9.
    // Qt does not accept a pixel size of 0, hence the minimum of 1.
    font.setPixelSize(qMax(1, qRound(pointSize * dpi / 72.0)));
    const QFontMetrics metrics(font);
    const int width = sizeToText ? metrics.horizontalAdvance(text) : rect.width();
    const QRect band(rect.left(), rect.top(), width, metrics.height());
    painter.save();
    switch (colour) {
    case LABEL_WHITE: painter.fillRect(band, Qt::white); break;
    case LABEL_RED: painter.fillRect(band, QColor(255, 0, 0)); break;
    case LABEL_GREEN: painter.fillRect(band, QColor(0, 255, 0)); break;
    case LABEL_GREY: painter.fillRect(band, QColor(192, 192, 192)); break;
    default: break;
    }
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.restore();
    return band;
}

QSize CLampDevice::DrawBitmap(QPainter &painter, int bitmapId, const QPoint &at, QSize size)
{
    const QSize own = LampPictures::OwnSize(bitmapId);
    if (own.isEmpty())
        return {};
    if (size.isEmpty())
        size = own;
    // White goes down first, so an earlier picture or grey veil cannot show where the new picture
    // leaves gaps.
    painter.fillRect(QRect(at, size), Qt::white);
    painter.drawImage(at, LampPictures::Picture(bitmapId, size));
    return size;
}
