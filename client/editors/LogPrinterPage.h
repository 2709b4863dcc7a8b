#pragma once
// The sixth page of the general sheet, "Stampante/Log", belongs to the call log:
// the continuous printing of the call records (general parameter 29) and whether
// only the last digits of a number are printed (parameter 126). The call log plugs
// its page in here; until it does, the sheet has five pages and both values stay
// as they are.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {
class PropertyPage;
}

namespace net {

class CLogPrinterPageLink
{
public:
    virtual ~CLogPrinterPageLink() = default;
    virtual platform::PropertyPage &Page() = 0;
    // The model's extension numbers, borrowed.
    virtual void SetExtensionList(const QStringList *numbers) = 0;
    // "1" or "0".
    virtual void SetPrintLastDigits(const QString &value) = 0;
    virtual QString GetPrintLastDigits() const = 0;
    // Decimal 0 to 3.
    virtual void SetLogMode(const QString &value) = 0;
    virtual QString GetLogMode() const = 0;
};

using LogPrinterPageFactory = std::function<std::unique_ptr<CLogPrinterPageLink>()>;
// Returns the former factory.
LogPrinterPageFactory SetLogPrinterPageFactory(LogPrinterPageFactory factory);
const LogPrinterPageFactory &GetLogPrinterPageFactory();

} // namespace net
