/*
 * Runs the progress window of a long reading, saving or printing. The worker calls Progress()
 * again and again; it moves the bar, handles waiting events and tells whether OnCancel() has
 * stopped the work, which therefore ends where the worker asks and not at the click. After
 * SetListing() a cancel has no effect.
 */
#include "client/calllog/LetturaLogDlg.h"

#include "platform/core/Locale.h"
#include "platform/ui/LocaleUi.h"
#include "platform/widgets/GradientPainter.h"
#include "ui_CLetturaLogDlg.h"

#include <QCoreApplication>
#include <QDir>

namespace net {

CLetturaLogDlg::CLetturaLogDlg(const QString &path, QWidget *parent, Task task)
    : Dialog(parent), m_ui(std::make_unique<Ui::CLetturaLogDlg>()), m_path(path), m_task(task)
{
    m_ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
}

// Defined here, where Ui::CLetturaLogDlg is a complete type, as the unique_ptr needs.
CLetturaLogDlg::~CLetturaLogDlg() = default;

CGradientProgressCtrl *CLetturaLogDlg::Bar() const
{
    return m_ui->progress;
}

bool CLetturaLogDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    platform::LocaleUi::TranslateWindow(this);
    const char *work = "Lettura dati";
    if (m_task == Task::Saving) {
        setWindowTitle(Loc("Salvataggio del log chiamate"));
        work = "Scrittura dati";
    } else if (m_task == Task::Printing) {
        setWindowTitle(Loc("Stampa del log chiamate"));
        work = "Stampa";
    }
    m_ui->file->setText(QDir::toNativeSeparators(m_path));
    CGradientProgressCtrl *bar = m_ui->progress;
    // arg() fills in %1 and leaves "%d%%" for the bar.
    bar->SetTextFormat(QStringLiteral("%1 : %d%%").arg(Loc(work)), PBS_TEXT_PERCENT);
    bar->SetRange(0, 1000);
    bar->SetPos(0);
    return true;
}

void CLetturaLogDlg::OnCancel()
{
    if (m_listing)
        return;
    m_cancelled = true;
    Dialog::OnCancel();
}

void CLetturaLogDlg::SetListing()
{
    m_listing = true;
    GetDlgItem(platform::IDCANCEL)->setEnabled(false);
}

bool CLetturaLogDlg::Progress(int permille)
{
    m_ui->progress->SetPos(permille);
    // Events are handled before the test, so a cancel among them is answered with false in this
    // same call.
    QCoreApplication::processEvents();
    return !m_cancelled;
}

} // namespace net
