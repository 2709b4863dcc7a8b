#pragma once
// The call-log page offscreen over the real model and server link, talking to a stub
// server; timers are fired by the test.
#include "platform/core/ProcessWide.h"
#include "CallLogTestSupport.h"
#include "ExchangeStub.h"
#include "client/calllog/PageGestioneTrafficoTelefonico.h"
#include "client/link/ServerLink.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

using testsupport::waitFor;

class CallLogPageTest : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;

    void SetUp() override
    {
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        CConfigModel &model = theConfigModel();
        calltest::loadTariffs(model);
        model.SetAccessLevel(2);
        model.SetLoginCommand("*PWDP*7482#");
        CServerLink &link = theServerLink();
        ASSERT_EQ(link.CreateAndConnect("127.0.0.1", stub.Port()), 1);
        ASSERT_TRUE(waitFor([&] { return stub.HasClient(); }));
        link.SetLoggedIn(true);
    }
    void TearDown() override
    {
        page.reset();
        theServerLink().Close();
        theServerLink().SetLoggedIn(false);
        theConfigModel().ClearProviders();
    }

    // Opens the page; with answerCount the opening's count request is answered.
    void open(bool answerCount = true)
    {
        page = std::make_unique<CPageGestioneTrafficoTelefonico>();
        page->resize(1000, 700);
        page->EnsureInitialized();
        page->show();
        if (answerCount) {
            ASSERT_NO_FATAL_FAILURE(expectSent("*PWDP*7482#"));
            reply("*PRIMARY#");
            ASSERT_NO_FATAL_FAILURE(expectSent("*707#"));
            reply("*707*0#");
            ASSERT_NO_FATAL_FAILURE(expectSent("*EXIT#"));
        }
    }
    // Opens the page and asks for every kind of call.
    void openAndRead()
    {
        ASSERT_NO_FATAL_FAILURE(open());
        check(CPageGestioneTrafficoTelefonico::IDC_REQ_IN, true);
        check(CPageGestioneTrafficoTelefonico::IDC_REQ_OUT, true);
        check(CPageGestioneTrafficoTelefonico::IDC_REQ_MISSED, true);
        click(CPageGestioneTrafficoTelefonico::IDC_READ);
    }
    // Waits for the next text the page sends and checks it.
    void expectSent(const QByteArray &text)
    {
        ASSERT_TRUE(waitFor([&] { return stub.Texts().size() > seen; })) << "waiting for " << text.constData();
        EXPECT_EQ(stub.Texts().at(seen), text);
        ++seen;
    }
    // Every answer the page accepts makes it send something: expectSent waits for that.
    void reply(const QByteArray &text) { stub.SendText(MSG_PABX_TEXT, text); }
    void click(int id) { page->Item<QAbstractButton>(id)->click(); }
    void check(int id, bool on) { page->Item<QAbstractButton>(id)->setChecked(on); }
    // Records as query answers: acceptance, then the calls, then the rebuild.
    void deliver(const QList<QByteArray> &records)
    {
        stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x02", 2));
        ASSERT_TRUE(waitFor([&] { return page->GetState() == CPageGestioneTrafficoTelefonico::Idle; }));
        for (const QByteArray &r : records)
            stub.SendData(MSG_PABX_QUERY, QByteArray("\x01\x03", 2) + r);
        ASSERT_TRUE(waitFor([&] { return page->Entries().size() == records.size(); }));
        page->Timers().Fire(CPageGestioneTrafficoTelefonico::kRebuildTimer);
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (const calllog::CallRow &r : page->Rows())
            out << CCallListModel::Cell(r, c);
        return out;
    }

    ExchangeStub stub;
    std::unique_ptr<CPageGestioneTrafficoTelefonico> page;
    qsizetype seen = 0;
};
