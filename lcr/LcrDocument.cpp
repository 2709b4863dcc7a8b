/*
 * Holds the editor's one tariff record and gives checked access to its band lists. A list is
 * reached in two steps, GetProviderDayLists for provider and day type, then GetBandListHead for
 * the category; a null from the first passes through the second, so a caller need test only the
 * last result. LcrTime turns clock times into band values and back through the C library's local
 * time.
 */
#include "lcr/LcrDocument.h"

#include "platform/core/ProcessWide.h"
#include <QGuiApplication>
#include <QPalette>
#include <ctime>

namespace {
// The light 3-D face colour of the desktop; the classic value when no GUI runs yet.
LcrColour lightFaceColour()
{
    // The palette belongs to a GUI application. The cast gives null both when no application
    // object exists and when it is a plain QCoreApplication, so a record can be built in either
    // case.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QColor c = QGuiApplication::palette().color(QPalette::Midlight);
        return {quint8(c.red()), quint8(c.green()), quint8(c.blue())};
    }
    return {227, 227, 227};
}

void clearLists(LcrProvider &p)
{
    for (auto &day : p.bands)
        for (auto &list : day)
            ClearBandList(&list);
}
} // namespace

CLcrDocument::CLcrDocument()
{
    Reset();
}

LcrColour CLcrDocument::DefaultColour(int index)
{
    static const LcrColour providerColours[kLcrProviders] = {
        {0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Entries 6 and 7, the chart background and the no-provider colour, fall through to the face
    // colour, as does an index out of range.
    if (index >= 0 && index < kLcrProviders)
        return providerColours[index];
    return lightFaceColour();
}

void CLcrDocument::Reset()
{
    providerCopied = weekCopied = bandListCopied = false;
    legendProvider = currentProvider = currentCategory = currentDayType = 0;
    for (int i = 0; i < kLcrColours; ++i)
        colours[i] = DefaultColour(i);
    providerClipboard.name.clear();
    providerClipboard.prefix.clear();
    clearLists(providerClipboard);
    for (auto &list : weekClipboard)
        ClearBandList(&list);
    ClearBandList(&bandListClipboard);
    for (auto &p : providers) {
        p.name.clear();
        p.prefix.clear();
        clearLists(p);
    }
}

CLcrDocument &LcrDocument()
{
    static CLcrDocument doc;
    // Registered once, on the first call. The reset assigns into the same object, so references
    // handed out earlier stay valid.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("LcrDocument", [] { doc = CLcrDocument(); });
    return doc;
}

LcrChangeSignal &LcrChanges()
{
    static LcrChangeSignal changes;
    return changes;
}

void ClearBandList(LcrBandList *list)
{
    if (list)
        list->clear();
}

bool CopyBandList(const LcrBandList *src, LcrBandList *dst)
{
    if (!src || !dst)
        return false;
    // A list copied onto itself must leave here, because the clear below would empty the source as
    // well.
    if (src == dst)
        return true;
    ClearBandList(dst);
    *dst = *src;
    return true;
}

LcrDayLists *GetProviderDayLists(CLcrDocument &doc, int dayType, int provider)
{
    if (dayType < 0 || dayType >= kLcrDayTypes || provider < 0 || provider >= kLcrProviders)
        return nullptr;
    return &doc.providers[provider].bands[dayType];
}

const LcrDayLists *GetProviderDayLists(const CLcrDocument &doc, int dayType, int provider)
{
    return GetProviderDayLists(const_cast<CLcrDocument &>(doc), dayType, provider);
}

LcrBandList *GetBandListHead(LcrDayLists *dayGroup, int category)
{
    if (!dayGroup || category < 0 || category >= kLcrCategories)
        return nullptr;
    return &(*dayGroup)[category];
}

const LcrBandList *GetBandListHead(const LcrDayLists *dayGroup, int category)
{
    return GetBandListHead(const_cast<LcrDayLists *>(dayGroup), category);
}

namespace LcrTime {

qint32 Make(int hour, int minute)
{
    std::tm t{};
    t.tm_year = 2000 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 0;
    t.tm_isdst = -1;
    // With local time one hour ahead of UTC, 08:30 becomes 946684800 + 27000 = 946711800. Hour 24
    // is carried into 2 January and reads back as 00:00.
    return qint32(std::mktime(&t));
}

bool Split(qint32 value, int *hour, int *minute)
{
    const std::time_t v = value;
    std::tm t{};
    if (!localtime_r(&v, &t))
        return false;
    if (hour)
        *hour = t.tm_hour;
    if (minute)
        *minute = t.tm_min;
    return true;
}

int MinuteOfDay(qint32 value)
{
    int h = 0, m = 0;
    // 08:30 gives 8 * 60 + 30 = 510. A band end of 00:00 gives 0 and not 1440, so a caller
    // comparing start and end must treat that end as midnight itself.
    return Split(value, &h, &m) ? h * 60 + m : 0;
}

QString Text(qint32 value)
{
    int h = 0, m = 0;
    Split(value, &h, &m);
    return QString::asprintf("%02d:%02d", h, m);
}

} // namespace LcrTime
