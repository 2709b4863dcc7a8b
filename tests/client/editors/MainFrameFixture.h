#pragma once
// Veldmark2Net's main window with the editors registered, offscreen: its navigator,
// its command table, the sheets its items open.
#include "platform/core/ProcessWide.h"
#include "client/editors/MainFrameEditors.h"
#include "client/shell/MainFrame.h"
#include "client/link/ServerLink.h"
#include "client/shell/TariffParts.h"
#include "client/shell/Veldmark2NetApp.h"
#include "client/tariffs/MainFrameTariffs.h"
#include "model/ConfigModel.h"
#include "platform/core/Locale.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OutlookBar.h"
#include "platform/ui/WindowTimers.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace net;

class MainFrameFixture : public ::testing::Test
{
protected:
    // The hooks the cases set come back after them (declared first: put back last).
    platform::ScopedHook<&platform::WindowTimers::SetManual> keepTimers;
    platform::ScopedHook<&platform::Dialog::SetModalResponder> keepResponder;
    platform::ScopedHook<&SetNavigatorPartsFactory> keepNavigatorParts;
    platform::ScopedHook<&SetTariffParts> keepTariffParts;

    void SetUp() override
    {
        platform::WindowTimers::SetManual(true);
        testsupport::clearMessageBoxes();
        RegisterConfigurationEditors();
        RegisterTariffs();
        app = std::make_unique<CVeldmark2NetApp>();
        ASSERT_TRUE(app->InitInstance({}, false));
        frame = app->GetMainFrame();
        frame->resize(1000, 700);
        QCoreApplication::processEvents();
        bar = frame->Navigator();
        theConfigModel().SetAccessLevel(2);
    }
    void TearDown() override
    {
        theServerLink().SetLoggedIn(false);
        app.reset();
    }
    int folder(const char *caption) const { return bar->FindFolder(CLocale::Tr(QString::fromUtf8(caption))); }

    std::unique_ptr<CVeldmark2NetApp> app;
    CMainFrame *frame = nullptr;
    platform::OutlookBar *bar = nullptr;
};
