#include "lcr/LcrIniFile.h"

#include "platform/core/ProcessWide.h"
#include "settings/CfgIniFile.h"
#include "settings/IniFile.h"

namespace {
IniFile::Header header()
{
    IniFile::Header h;
    h.title = QString::fromLatin1(CLcrIniFile::kTitle);
    h.hasVersion = false;
    h.titleSize = CLcrIniFile::kTitleSize;
    return h;
}
} // namespace

CLcrIniFile::CLcrIniFile()
    : path(CCfgIniFile::GetConfigFolder() + QString::fromLatin1(kFileName))
{
}

int CLcrIniFile::Read()
{
    QList<IniFile::Record> records;
    const IniFile::LoadStatus status = IniFile::read(path, header(), &records);
    // A file at the editor's own place without its header is no file the editor may
    // write over in silence: kept beside as a damaged one is.
    damaged.Loaded(status == IniFile::LoadStatus::WrongTitle ? IniFile::LoadStatus::Damaged : status);
    if (status != IniFile::LoadStatus::Ok)
        return 0;
    for (const IniFile::Record &r : records) {
        if (r.tag != kTagLanguage && r.tag != kTagLanguageCopy && r.tag != kTagLastFolder
            && r.tag != kTagLastFolderUtf8)
            continue;
        bool ok = false;
        const QString text = IniFile::toPathText(r, kTagLastFolderUtf8, &ok);
        if (!ok || r.value.size() > kMaxValue)
            continue; // a text without its NUL or longer than the field is not taken
        if (r.tag == kTagLastFolder || r.tag == kTagLastFolderUtf8) {
            if (text.indexOf(u'=') > 0)
                lastFolders.insert(text.left(text.indexOf(u'=')), text.mid(text.indexOf(u'=') + 1));
            continue;
        }
        (r.tag == kTagLanguage ? language : languageCopy) = text;
    }
    return 1;
}

int CLcrIniFile::Write(QString *error)
{
    if (!damaged.MayWrite())
        return 0;
    QList<IniFile::Record> records = {IniFile::textRecord(kTagLanguage, language),
                                      IniFile::textRecord(kTagLanguageCopy, languageCopy)};
    for (auto f = lastFolders.cbegin(); f != lastFolders.cend(); ++f) {
        // A folder longer than a record is not kept.
        const QString text = f.key() + u'=' + f.value();
        if (IniFile::fitsPath(text, kMaxValue - 1))
            records.append(IniFile::pathRecord(kTagLastFolder, kTagLastFolderUtf8, text));
    }
    return IniFile::write(path, header(), records, error) ? 1 : 0;
}

CLcrIniFile &LcrIniFile()
{
    static CLcrIniFile settings;
    [[maybe_unused]] static const bool reset = platform::RegisterReset("LcrIniFile", [] { settings = CLcrIniFile(); });
    return settings;
}
