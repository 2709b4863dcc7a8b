#pragma once
// The report window of the print command: it writes the tariff report, loads the
// written file and prints the loaded document through the print dialog. It is
// never shown.
#include "lcr/HtmlReport.h"

#include <QTextBrowser>
#include <QUrl>

namespace lcr {

class CHtmlPrint : public QTextBrowser, public CHtmlReportFile
{
    Q_OBJECT
public:
    explicit CHtmlPrint(QWidget *parent = nullptr);

    // Closes the report, loads it and prints it. A report that could not be
    // written is named to the user and nothing is printed.
    void EndReport() override;
    // The report is loaded: print it.
    virtual void OnDocumentComplete(const QUrl &url);
    // True once a job went to a printer.
    bool Printed() const { return m_printed; }

private:
    bool m_printed = false;
};

} // namespace lcr
