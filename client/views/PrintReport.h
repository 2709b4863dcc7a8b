#pragma once
// The print engine: a layout pass places texts, tables, headers and footers on
// pages and spools every placed text or picture as one fixed-size record; a
// print pass replays the records of one page onto a device context, as often
// and in whatever order the printer or the preview asks.
#include "client/views/PrintElements.h"

#include <QFile>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

namespace platform {
class DeviceContext;
}

namespace net {

// What the caller knows of a print job. The layout does not depend on it: a
// printout is laid out in its device's pixels exactly as its preview.
struct PrintInfo {
    bool preview = false;
    bool hasPrintDialog = false; // a printer was chosen through a print dialog
    int printQuality = 0;        // that printer's quality in dots per inch; 0 or less: a quality code
};

struct PrintPageContext {
    platform::DeviceContext *dc = nullptr;
    const PrintInfo *printInfo = nullptr;
    int pageLeft = 0, pageTop = 0, pageRight = 0, pageBottom = 0;
    int lastLeft = 0, lastTop = 0, lastRight = 0, lastBottom = 0;
    int pageNumber = 1;
    int currentX = 0;
    int currentY = 0;
    int logicalWidth = 0, logicalHeight = 0;
    int margin = 0;
    int usableBottom = 0;
    int resolutionX = 96, resolutionY = 96;
};

class CPrintReport
{
public:
    CPrintReport() = default;
    virtual ~CPrintReport();
    CPrintReport(const CPrintReport &) = delete;
    CPrintReport &operator=(const CPrintReport &) = delete;

    // Starts a layout pass on dc for the page rectangle in device units; false
    // when the spool file cannot be created.
    bool BeginReport(int left, int top, int right, int bottom, platform::DeviceContext *dc, int mapMode,
                     const QString &spoolPath, const PrintInfo *info);
    bool AddText(CPrintText &text, uint8_t placement);
    bool AddTable(CPrintTable table, uint8_t placement);
    bool AddHeader(const CPrintBlock *block);
    bool AddFooter(const CPrintBlock *block);
    bool WriteFooters();
    bool NewPage();
    int GetPageCount() const { return m_ctx.pageNumber; }
    void ClearBlocks();
    // Draws every record of that page on the report's device context, or on dc.
    void PrintPage(int page);
    void PrintPage(int page, platform::DeviceContext *dc);

    PrintPageContext &GetContext() { return m_ctx; }
    const PrintPageContext &GetContext() const { return m_ctx; }
    // The page rectangle's right edge: what full-width texts take as right.
    int GetPageRight() const { return m_ctx.pageRight; }
    int GetPageBottom() const { return m_ctx.pageBottom; }
    int GetOrientation() const { return m_orientation; }
    double GetPageWidthInches() const { return m_pageWidthIn; }
    double GetPageHeightInches() const { return m_pageHeightIn; }
    QString GetSpoolPath() const { return m_spoolPath; }

private:
    bool ensureOpen();
    int logicalInches(double inches) const;

    int m_resX = 0, m_resY = 0;
    int m_orientation = 0;
    PrintPageContext m_ctx;
    int m_mapMode = 1;
    QRect m_deviceRect; // the page rectangle given, as four edges
    bool m_open = false;
    QString m_spoolPath;
    QFile m_spool;
    std::vector<std::unique_ptr<CPrintBlock>> m_headers;
    std::vector<std::unique_ptr<CPrintBlock>> m_footers;
    double m_pageWidthIn = 0.0, m_pageHeightIn = 0.0;
};

} // namespace net
