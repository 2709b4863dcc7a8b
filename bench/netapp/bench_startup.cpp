// Start of Veldmark2Net to its main window shown, offscreen: the application
// object, the settings, the translated menu, bars, panes and navigator, the
// window shown and exposed. The first start of a process also builds the
// program-wide objects and copies the translation table into the user's folder.
#include "bench/common/BenchMain.h"
#include "client/shell/MainFrame.h"
#include "client/shell/Veldmark2NetApp.h"
#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <memory>

using namespace net;

namespace {

// One start: true when the window came up.
bool startOnce(std::unique_ptr<CVeldmark2NetApp> &app)
{
    app = std::make_unique<CVeldmark2NetApp>();
    if (!app->InitInstance({}, true))
        return false;
    CMainFrame *frame = app->GetMainFrame();
    while (!(frame->isVisible() && frame->windowHandle() && frame->windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::processEvents(); // the posted start of the connection flow
    return true;
}

void BM_StartToMainWindowShown(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<CVeldmark2NetApp> app;
        if (!startOnce(app)) {
            state.SkipWithError("the main window was not created");
            break;
        }
        state.PauseTiming();
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
// The first start of the process, then the later ones.
BENCHMARK(BM_StartToMainWindowShown)->Name("BM_StartToMainWindowShown/first")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToMainWindowShown)->Unit(benchmark::kMillisecond);

} // namespace

// The program's name, as its main sets it; the connection flow that follows the
// window's start works offline on a new configuration: its dialogs are answered at
// once and the window stays.
const benchsupport::AtStart kProgram([] {
    QApplication::setApplicationName(QStringLiteral("Veldmark2Net"));
    platform::Dialog::SetModalResponder([](platform::Dialog &dlg) {
        if (auto *offline = dlg.Item<QRadioButton>(1156))
            offline->setChecked(true);
        dlg.SendCommand(platform::IDOK);
    });
});
