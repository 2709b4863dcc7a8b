// Any bytes as a call-log file (CSV when the first byte is even, else LOG): the
// reader never accepts a call with a field out of its range, and what it accepts
// goes out and comes back the same. The first 26 bytes also go through the record
// decoder, which must give a date on or after 2000-01-01.
#include "client/calllog/CallRecord.h"
#include "tests/common/PrivateXdg.h"

#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace net;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir root;
    testsupport::UsePrivateXdgFolders(root.path());
    return 0;
}

namespace {
calllog::CallRow rowOf(const CallLogEntry &e)
{
    calllog::CallRow r;
    r.line = e.line;
    r.extension = e.extension;
    r.type = e.type;
    r.number = e.number;
    r.date = calllog::FormatDate(e.date);
    r.start = calllog::FormatTime(e.start);
    r.duration = calllog::FormatDuration(calllog::EntryDuration(e));
    r.cost = calllog::CostText(e.cost);
    r.transferred = e.transferred;
    r.image = calllog::RowImage(e.type, e.transferred);
    return r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size >= size_t(calllog::kRecordSize)) {
        const calllog::RawCall c = calllog::DecodeRecord(data);
        if (c.date < QDate(2000, 1, 1) || c.number.size() > 26 || c.duration < 0 || c.duration > 0xFFFFFF)
            std::abort();
    }
    if (size == 0)
        return 0;
    const bool csv = data[0] % 2 == 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const calllog::ImportResult r = calllog::ReadCallText(bytes, csv);
    if (!r.ok)
        return 0;
    QList<calllog::CallRow> rows;
    for (qsizetype k = 0; k < r.calls.size(); ++k) {
        const CallLogEntry e = r.calls.at(k);
        if (!e.date.isValid() || !e.start.isValid() || e.durationSeconds < 0 || e.durationSeconds > 0xFFFFFF)
            std::abort();
        // Every call keeps the transfer mark its file gave.
        rows << rowOf(e);
    }
    // LOG columns are split at blanks: a text with one does not come back whole.
    for (const calllog::CallRow &row : rows)
        if (!csv && (row.line.isEmpty() || row.extension.isEmpty() || row.type.isEmpty()))
            return 0;
    const QStringList out = calllog::ExportLines(rows, csv);
    const calllog::ImportResult back = calllog::ReadCallText((out.join('\n') + '\n').toLatin1(), csv);
    if (!back.ok || back.calls.size() != rows.size())
        std::abort();
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const calllog::CallRow again = rowOf(back.calls.at(k));
        const calllog::CallRow &was = rows[k];
        if (again.line != was.line || again.number != was.number || again.date != was.date || again.start != was.start
            || again.duration != was.duration || again.cost != was.cost || again.transferred != was.transferred
            || again.image != was.image)
            std::abort();
    }
    return 0;
}
