#pragma once
// "Lettura del log chiamate": shown while a call-log file too long to be read at
// once is read and listed; its bar follows the reading, the window keeps painting,
// and "Annulla" stops the reading with the page left as it was. Modal to the whole
// program while it is open. The same window follows a long list being saved to a
// file or printed, and "Annulla" stops that.
#include "platform/ui/Dialog.h"

#include <memory>

namespace Ui {
class CLetturaLogDlg;
}
class CGradientProgressCtrl;

namespace net {

class CLetturaLogDlg : public platform::Dialog
{
public:
    enum : int { IDD = 460, IDC_FILE = 1950, IDC_PROGRESS = 1951 };

    enum class Task { Reading, Saving, Printing };
    // path: the file (or the printer) the work goes to or comes from.
    explicit CLetturaLogDlg(const QString &path, QWidget *parent = nullptr, Task task = Task::Reading);
    ~CLetturaLogDlg() override;

    bool OnInitDialog() override;
    void OnCancel() override;

    // The reading has come so far (thousandths of the file): the bar shows it and
    // the window takes its paint and the user's clicks. False once "Annulla" was
    // pressed.
    bool Progress(int permille);
    // The calls read are being listed: too late to stop, "Annulla" is off.
    void SetListing();
    CGradientProgressCtrl *Bar() const;

private:
    std::unique_ptr<Ui::CLetturaLogDlg> m_ui;
    QString m_path;
    Task m_task;
    bool m_cancelled = false;
    bool m_listing = false;
};

} // namespace net
