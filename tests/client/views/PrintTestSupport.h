#pragma once
// Fixed text metrics and spool reading for the print-engine tests.
#include "client/views/PrintReport.h"
#include "platform/ui/DeviceContext.h"

#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <vector>

using namespace net;

namespace printtest {

// Every character is half the font height wide and a line is the font height;
// words wrap at blanks and line breaks.
class FixedMeasure : public platform::TextMeasure
{
public:
    static int charWidth(const platform::LogFont &f) { return std::abs(f.height) / 2; }
    static int lineHeight(const platform::LogFont &f) { return std::abs(f.height); }

    QSize Extent(const platform::LogFont &f, const QString &text) override
    {
        return QSize(int(text.size()) * charWidth(f), lineHeight(f));
    }

    QRect CalcRect(const platform::LogFont &f, const QString &text, const QRect &rect, unsigned flags) override
    {
        const int cw = charWidth(f);
        if (flags & platform::DT_SINGLELINE)
            return QRect(rect.left(), rect.top(), int(text.size()) * cw, lineHeight(f));
        int lines = 0, widest = 0;
        for (const QString &paragraph : text.split('\n')) {
            int line = 0;
            ++lines;
            for (const QString &word : paragraph.split(' ', Qt::SkipEmptyParts)) {
                const int w = int(word.size()) * cw;
                const int joined = line == 0 ? w : line + cw + w;
                if (line != 0 && joined > rect.width()) {
                    ++lines;
                    widest = std::max(widest, line);
                    line = w;
                } else {
                    line = joined;
                }
            }
            widest = std::max(widest, line);
        }
        return QRect(rect.left(), rect.top(), widest, lines * lineHeight(f));
    }
};

inline std::vector<PrintSpoolRecord> readSpool(const QString &path)
{
    std::vector<PrintSpoolRecord> records;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return records;
    while (true) {
        const QByteArray b = f.read(PrintSpoolRecord::kSize);
        if (b.size() < PrintSpoolRecord::kSize)
            break;
        records.push_back(*PrintSpoolRecord::FromBytes(b));
    }
    return records;
}

inline std::vector<PrintSpoolRecord> onPage(const std::vector<PrintSpoolRecord> &all, int page)
{
    std::vector<PrintSpoolRecord> out;
    for (const auto &r : all)
        if (r.page == page)
            out.push_back(r);
    return out;
}

inline std::vector<PrintSpoolRecord> withText(const std::vector<PrintSpoolRecord> &all, const QString &text)
{
    std::vector<PrintSpoolRecord> out;
    for (const auto &r : all)
        if (r.text == text)
            out.push_back(r);
    return out;
}

} // namespace printtest
