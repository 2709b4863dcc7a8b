#pragma once
// The LCR editor's tariff record: six provider slots, each with a name, a dial
// prefix, a colour and twelve lists of time bands (three day types by four call
// categories), plus the three copy buffers of the provider page.
#include <QList>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <array>

enum DayType : int { DayWeekday = 0, DaySaturday = 1, DaySunday = 2 };
enum CallCategory : int { CategoryLocal = 0, CategoryNational = 1, CategoryInternational = 2,
                          CategoryMobile = 3 };

constexpr int kLcrDayTypes = 3;
constexpr int kLcrCategories = 4;
constexpr int kLcrProviders = 6;
constexpr int kLcrColours = 8;
constexpr int kLcrBackgroundColour = 6; // background of the chart area
constexpr int kLcrNoProviderColour = 7; // a half-hour slot without provider

// One time band. Start and end are 32-bit time values (seconds since 1970 UTC);
// only their local hour and minute count, and an end of 00:00 is the end of the day.
struct LcrBand {
    qint32 start = 0;
    qint32 end = 0;
    float costPerMinute = 0.0f;
    bool operator==(const LcrBand &) const = default;
};

// A band list owns its bands, kept in insertion order.
using LcrBandList = QList<LcrBand>;
// The four category lists of one day type.
using LcrDayLists = std::array<LcrBandList, kLcrCategories>;

struct LcrColour {
    quint8 red = 0;
    quint8 green = 0;
    quint8 blue = 0;
    bool operator==(const LcrColour &) const = default;
};

struct LcrProvider {
    QString name;
    QString prefix; // digits, at most 5; a slot is in use exactly when this is not empty
    std::array<LcrDayLists, kLcrDayTypes> bands; // [dayType][category]

    bool InUse() const { return !prefix.isEmpty(); }
    // List number = day type x 4 + category (0 weekday-local ... 11 Sunday-mobile).
    LcrBandList &List(int number) { return bands[number / kLcrCategories][number % kLcrCategories]; }
    const LcrBandList &List(int number) const
    {
        return bands[number / kLcrCategories][number % kLcrCategories];
    }
    bool operator==(const LcrProvider &) const = default;
};

class CLcrDocument
{
public:
    CLcrDocument();

    // Empties every slot and copy buffer, clears the flags and selections and
    // restores the default colours. The best-provider table is not part of the record.
    void Reset();

    static LcrColour DefaultColour(int index);

    bool providerCopied = false;
    bool weekCopied = false;
    bool bandListCopied = false;
    quint8 legendProvider = 0;
    quint8 currentProvider = 0;
    quint8 currentCategory = 0;
    quint8 currentDayType = 0;
    LcrBandList bandListClipboard;
    std::array<LcrColour, kLcrColours> colours;
    std::array<LcrProvider, kLcrProviders> providers;
    LcrProvider providerClipboard; // only its twelve lists are used
    std::array<LcrBandList, kLcrDayTypes> weekClipboard;

    bool operator==(const CLcrDocument &) const = default;
};

// The editor's one record, reached by every page and command.
CLcrDocument &LcrDocument();

// Each edit of what the editor keeps (the providers, their colours and bands, the
// best-provider table) is told here once done, so a window can show it without
// looking at the whole record after every key.
class LcrChangeSignal : public QObject
{
    Q_OBJECT
public:
    void Tell() { emit changed(); }
signals:
    void changed();
};
LcrChangeSignal &LcrChanges();

// Removes and frees every band of the list.
void ClearBandList(LcrBandList *list);
// Replaces dst with copies of src's bands in order; false when either list is missing.
bool CopyBandList(const LcrBandList *src, LcrBandList *dst);
// The four category lists of one provider for one day type; null outside 0-2 / 0-5.
LcrDayLists *GetProviderDayLists(CLcrDocument &doc, int dayType, int provider);
const LcrDayLists *GetProviderDayLists(const CLcrDocument &doc, int dayType, int provider);
// The list of one category within a day group, walked from head to tail; null outside 0-3.
LcrBandList *GetBandListHead(LcrDayLists *dayGroup, int category);
const LcrBandList *GetBandListHead(const LcrDayLists *dayGroup, int category);

namespace LcrTime {
// 1 January 2000 at hour:minute local time, seconds 0, daylight saving decided by the C library.
qint32 Make(int hour, int minute);
// Hour and minute of the local-time breakdown; false for a value that has none.
bool Split(qint32 value, int *hour, int *minute);
// Minutes after midnight of the local-time breakdown (0 when it has none).
int MinuteOfDay(qint32 value);
// "08:30": hour and minute of the local-time breakdown, as the band list shows them.
QString Text(qint32 value);
} // namespace LcrTime
