#pragma once
// What the control tests share: receivers that record the private window
// messages a control posts or sends, and a translation database of their own.
#include "platform/core/Locale.h"
#include "platform/core/AppMessage.h"
#include "platform/core/SqliteDb.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

namespace controlstest {

struct Message {
    int message;
    qintptr wparam;
    qintptr lparam;
    bool operator==(const Message &o) const
    {
        return message == o.message && wparam == o.wparam && lparam == o.lparam;
    }
};
inline void PrintTo(const Message &m, std::ostream *os)
{
    *os << std::hex << "{0x" << m.message << ", " << std::dec << m.wparam << ", " << m.lparam << "}";
}

// A window that records every private message it receives, posted or sent.
class RecordingWindow : public QWidget
{
public:
    using QWidget::QWidget;
    QList<Message> messages;
    QList<Message> take()
    {
        QList<Message> m = messages;
        messages.clear();
        return m;
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == platform::AppMessageEvent::eventType()) {
            auto *m = static_cast<platform::AppMessageEvent *>(e);
            messages.append({m->message, m->wparam, m->lparam});
            return true;
        }
        return QWidget::event(e);
    }
};

// Delivers what was posted so far.
inline void drain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A program folder with a LocaleCfg.loc holding the rows given (Italiano, Inglese, Spagnolo, Francese).
class LocaleFixture : public ::testing::Test
{
protected:
    void makeLocale(const QList<QStringList> &rows)
    {
        CLocale::ReleaseSharedDatabases();
        const QString dir = testsupport::tempRoot() + "/program/";
        QDir().mkpath(dir);
        QFile::remove(dir + "LocaleCfg.loc");
        qputenv("VELDMARK_PROGRAM_DIR", QFile::encodeName(dir));
        platform::SqliteDb db;
        ASSERT_TRUE(db.open(dir + "LocaleCfg.loc"));
        ASSERT_TRUE(db.exec("create table Locale (Italiano char(255), Inglese char(255), "
                            "Spagnolo char(255), Francese char(255))"));
        for (const QStringList &r : rows)
            ASSERT_TRUE(db.exec("insert into Locale values (?,?,?,?)", {r[0], r[1], r[2], r[3]}));
    }
    void TearDown() override
    {
        CLocale::SetProgramDefaults("Italiano", "LocaleCfg.loc");
        CLocale::ReleaseSharedDatabases();
    }
};

} // namespace controlstest
