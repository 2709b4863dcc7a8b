#include "client/tariffs/TariffTransfer.h"

#include "client/tariffs/CopiaDlg.h"
#include "client/tariffs/TariffFile.h"
#include "platform/core/DurableFile.h"
#include "model/ConfigModel.h"
#include "settings/Utility.h"
#include "platform/ui/StandardDialogs.h"

#include <QFile>

namespace net {

namespace tariffs {

QString ServerTariffFileName()
{
    return QStringLiteral("Tariffazione.%1").arg(QLatin1String(TariffFile::kExtension));
}

QString TemporaryTariffFilePath()
{
    return CUtility::GetTmpFileFolder() + ServerTariffFileName();
}

bool SendTariffFileToServer(QWidget *parent)
{
    CConfigModel &model = theConfigModel();
    const QString path = TemporaryTariffFilePath();
    if (!WriteTariffFile(path, model.areaPrefix, model.tariffFlag, model.GetProviders()))
        return false;
    CCopiaDlg dlg(parent);
    dlg.SetDirection(CCopiaDlg::Send);
    dlg.AddFile(path);
    return dlg.DoModal() == platform::IDOK;
}

FetchResult FetchTariffFileFromServer(QWidget *parent)
{
    CCopiaDlg dlg(parent);
    dlg.SetDirection(CCopiaDlg::Receive);
    dlg.AddFile(ServerTariffFileName());
    const int copied = dlg.DoModal();
    FetchResult result = FetchResult::Failed;
    if (copied == platform::IDOK) {
        ProviderList read;
        QString prefix;
        int flag = 0;
        if (ReadTariffFile(parent, TemporaryTariffFilePath(), &prefix, &flag, &read) != -1) {
            CConfigModel &model = theConfigModel();
            model.ClearProviders();
            model.GetProviders() = read;
            model.tariffFlag = flag != 0 ? 1 : 0;
            model.ExpandPrefixTables();
            result = FetchResult::Loaded;
        }
    } else if (dlg.GetFailure() == CCopiaDlg::Failure::NotOnServer) {
        result = FetchResult::NotOnServer;
    }
    // Only the copy received: another tariff file in that folder is nobody's to take.
    platform::RemoveFile(TemporaryTariffFilePath());
    return result;
}

QString ChooseTariffFile(bool save, QWidget *parent)
{
    platform::FileDialogRequest request;
    request.save = save;
    request.filter = TariffFileFilter();
    request.defaultExtension = QLatin1String(TariffFile::kExtension);
    request.kind = QLatin1String(TariffFile::kExtension);
    request.parent = parent;
    return platform::GetFileName(request);
}

bool SaveTariffFileAs(QWidget *parent)
{
    const QString path = ChooseTariffFile(true, parent);
    CConfigModel &model = theConfigModel();
    if (path.isEmpty() || !WriteTariffFile(path, model.areaPrefix, 1, model.GetProviders()))
        return false;
    model.tariffSaved = 1;
    return true;
}

} // namespace tariffs

} // namespace net
