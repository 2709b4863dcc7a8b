/*
 * Keeps the configuration client's settings in memory and moves them to and from a file of tagged
 * records. Load has IniFile::read take the file apart, checks the records and only then copies
 * them into the fields; Save turns the fields back into records for IniFile::write. The text and
 * path setters refuse what would not fit, so Save does no length checks of its own. Load and Save
 * share m_damaged: once a load finds damage, Save refuses to write until the damaged file has been
 * kept.
 */
#include "settings/CfgIniFile.h"

#include "platform/core/DurableFile.h"
#include "platform/core/ProcessWide.h"
#include "settings/IniFile.h"
#include "settings/Utility.h"
#include "platform/core/Codec.h"
#include "platform/core/Locale.h"

#include <QDir>
#include <QFile>
#include <cstring>

namespace {
// These numbers are stored in the file as record tags, so renumbering one makes existing files
// read wrongly. Load checks integer records by range, TagCompact (12) to TagVoiceArea (29), after
// the text tags lying inside it have been caught by cases of their own. An integer tag added
// outside that range would be applied without its size being checked.
enum Tag : quint16 {
    TagLanguage = 10, TagView = 11, TagCompact = 12, TagServerAddress = 13, TagImageAlign = 14,
    TagHeaderPages = 15, TagFirstPageOnly = 16, TagFitWidth = 17, TagKeepProportions = 18,
    TagPageNumber = 19, TagSpare = 20, TagHighlighted = 21, TagLinesPerPage = 22,
    TagHeaderImage = 23, TagPort = 24, TagOfflineMode = 25, TagRemembered = 26,
    TagToPrinter = 27, TagToLogFile = 28, TagVoiceArea = 29,
};
// One record per kind of file: "kind=folder".
constexpr quint16 TagLastFolder = 31;
// Paths Windows-1252 cannot keep, in UTF-8 (IniFile::pathRecord): the audio player
// (its place in the view block is then empty), the header image, a last folder.
constexpr quint16 TagAudioPlayerUtf8 = 32, TagHeaderImageUtf8 = 33, TagLastFolderUtf8 = 34;

// Load recognises the file by this header, and Save adds the version to it. Load does not ask for
// the stored version, so a file from another version is still read.
IniFile::Header clientHeader()
{
    IniFile::Header h;
    h.title = QString::fromLatin1(CCfgIniFile::kTitle);
    return h;
}
} // namespace

CCfgIniFile &theCfgIniFile()
{
    static CCfgIniFile file;
    // Assigns a fresh object over the same static, so references already handed out stay valid and
    // see the defaults again. Being static itself, the flag makes the registration run once.
    [[maybe_unused]] static const bool reset = platform::RegisterReset("theCfgIniFile", [] { file = CCfgIniFile(); });
    return file;
}

CCfgIniFile::CCfgIniFile()
{
    // The block starts zeroed, so the other three bars are off and its three texts are empty.
    m_view.statusBar = 1;
    m_view.toolBar = 1;
    // Folder and name are joined with nothing between them, so the folder text has to end with its
    // separator. Passing both to one arg call keeps a percent sign in the folder's name from being
    // taken as a placeholder.
    m_filePath = QString("%1%2").arg(GetConfigFolder(), QString::fromLatin1(kFileName));
    // No audio player by default: the command hands a chosen file to the desktop's player.
}

bool CCfgIniFile::SetLanguage(const QString &v)
{
    // Too long a text is refused whole, never cut, and the old value stays.
    if (!IniFile::fitsText(v))
        return false;
    m_language = v;
    return true;
}

bool CCfgIniFile::SetRememberedLanguage(const QString &v)
{
    if (!IniFile::fitsText(v))
        return false;
    m_rememberedLanguage = v;
    return true;
}

bool CCfgIniFile::SetLastFolder(const QString &kind, const QString &folder)
{
    const QString text = kind + u'=' + folder;
    // Load splits the record at its first equals sign, so the kind may hold none while the folder
    // may: "logo" with "/a=b" is stored as "logo=/a=b" and comes back intact. The limit applies to
    // the joined text, so a longer kind leaves less room for the folder.
    if (kind.isEmpty() || kind.contains(u'=') || !IniFile::fitsPath(text))
        return false;
    m_lastFolders.insert(kind, folder);
    return true;
}

bool CCfgIniFile::CanKeepHeaderImagePath(const QString &path)
{
    return IniFile::fitsPath(path);
}

bool CCfgIniFile::SetHeaderImagePath(const QString &v)
{
    if (!CanKeepHeaderImagePath(v))
        return false;
    m_headerImagePath = v;
    return true;
}

bool CCfgIniFile::SetServerAddress(const QString &v)
{
    if (!IniFile::fitsText(v))
        return false;
    m_serverAddress = v;
    return true;
}

QString CCfgIniFile::GetAudioPlayerPath() const
{
    // At most one of the two places holds a path: SetAudioPlayerPath empties the one it does not
    // use.
    if (!m_audioPlayerUtf8.isEmpty())
        return m_audioPlayerUtf8;
    return platform::fromCp1252Field(m_view.audioPlayer, sizeof m_view.audioPlayer);
}

bool CCfgIniFile::CanKeepAudioPlayerPath(const QString &path)
{
    // A Windows-1252 path must leave room for the closing zero in the 260-byte field, so 259 bytes
    // fit and 260 do not. A path that needs UTF-8 goes to its own record and has only the general
    // path limit.
    return IniFile::needsUtf8(path) ? IniFile::fitsPath(path)
                                    : IniFile::fitsPath(path, int(sizeof(ViewOptions::audioPlayer)) - 1);
}

QString CCfgIniFile::CannotKeepPathText(const QString &path)
{
    return Loc("Il percorso %1 è troppo lungo per essere conservato nelle impostazioni.")
        .arg(QDir::toNativeSeparators(path));
}

bool CCfgIniFile::SetAudioPlayerPath(const QString &path)
{
    if (!CanKeepAudioPlayerPath(path))
        return false;
    // Set before the view field is written, because the next statement chooses by it: a UTF-8 path
    // leaves an empty field, and any other path goes into the field with the UTF-8 copy cleared.
    // An empty path therefore clears both.
    m_audioPlayerUtf8 = IniFile::needsUtf8(path) ? path : QString();
    return platform::toCp1252Field(m_audioPlayerUtf8.isEmpty() ? path : QString(), m_view.audioPlayer,
                                   sizeof m_view.audioPlayer);
}

QString CCfgIniFile::GetExtensionPrintFilter() const
{
    return platform::fromCp1252Field(m_view.extensionFilter, sizeof m_view.extensionFilter);
}

bool CCfgIniFile::SetExtensionPrintFilter(const QString &filter)
{
    return platform::toCp1252Field(filter, m_view.extensionFilter, sizeof m_view.extensionFilter);
}

QString CCfgIniFile::GetLinePrintFilter() const
{
    return platform::fromCp1252Field(m_view.lineFilter, sizeof m_view.lineFilter);
}

bool CCfgIniFile::SetLinePrintFilter(const QString &filter)
{
    return platform::toCp1252Field(filter, m_view.lineFilter, sizeof m_view.lineFilter);
}

QString CCfgIniFile::GetLanguageFolder()
{
    return CUtility::GetDataFolder(QStringLiteral("Language"));
}

QString CCfgIniFile::GetConfigFolder()
{
    return CUtility::GetDataFolder(QStringLiteral("Config"));
}

void CCfgIniFile::CopyFromProgramFolder(const QString &destination, const QString &fileName)
{
    // Without a readable source the function returns before touching the destination. The file
    // object must outlive the copy, which reads through its handle.
    QFile source(CUtility::GetProgramFolder() + fileName);
    if (!source.open(QIODevice::ReadOnly))
        return;
    // Written beside and renamed over the old copy: a failed copy leaves that one whole.
    platform::CopyFileSafely(destination, source.handle());
}

// Changes the value in memory only; it reaches the file with the next Save. The result is 1
// whether or not anything changed.
int CCfgIniFile::SyncRememberedLanguage()
{
    if (m_rememberedLanguage != m_language)
        m_rememberedLanguage = m_language;
    return 1;
}

int32_t CCfgIniFile::VersionFromText(const QString &text)
{
    // Only the length is checked: the character between the two pairs is ignored, and a pair that
    // is not a number counts as 0. "10.05" gives 10 * 100 + 5 = 1005.
    if (text.size() != 5)
        return 0;
    return text.mid(0, 2).toInt() * 100 + text.mid(3, 2).toInt();
}

int CCfgIniFile::Save()
{
    // Writing now would replace the damaged file before anyone had put it aside.
    if (!m_damaged.MayWrite()) {
        m_saveError = QStringLiteral("the damaged settings file is not kept yet");
        return 0;
    }
    IniFile::Header h = clientHeader();
    h.version = VersionFromText(CUtility::GetVersionString(3));
    // The block is stored as its raw 300 bytes, so the order and sizes of the ViewOptions members
    // are part of the file format.
    QByteArray view(reinterpret_cast<const char *>(&m_view), sizeof m_view);
    QList<IniFile::Record> records = {
        IniFile::textRecord(TagLanguage, m_language),
        IniFile::textRecord(TagRemembered, m_rememberedLanguage),
        IniFile::pathRecord(TagHeaderImage, TagHeaderImageUtf8, m_headerImagePath),
        IniFile::textRecord(TagServerAddress, m_serverAddress),
        {TagView, view},
        IniFile::intRecord(TagCompact, compactPrint),
        IniFile::intRecord(TagToPrinter, printToPrinter),
        IniFile::intRecord(TagToLogFile, printToLogFile),
        IniFile::intRecord(TagImageAlign, headerImageAlignment),
        IniFile::intRecord(TagHeaderPages, headerPages),
        IniFile::intRecord(TagFirstPageOnly, imageFirstPageOnly),
        IniFile::intRecord(TagFitWidth, fitImageToWidth),
        IniFile::intRecord(TagKeepProportions, keepImageProportions),
        IniFile::intRecord(TagPageNumber, showPageNumber),
        IniFile::intRecord(TagHighlighted, highlightedTitles),
        IniFile::intRecord(TagLinesPerPage, linesPerPage),
        IniFile::intRecord(TagSpare, spareFlag),
        IniFile::intRecord(TagPort, serverPort),
        IniFile::intRecord(TagOfflineMode, offlineMode),
        IniFile::intRecord(TagVoiceArea, voiceAreaSize),
    };
    // Written only when in use; without this record, Load takes the player from the view block.
    if (!m_audioPlayerUtf8.isEmpty())
        records.append(IniFile::utf8Record(TagAudioPlayerUtf8, m_audioPlayerUtf8));
    // One record for each kind. Whether it goes out as Windows-1252 or UTF-8 is decided on the
    // joined text, so a kind and its folder share one encoding.
    for (auto f = m_lastFolders.cbegin(); f != m_lastFolders.cend(); ++f)
        records.append(IniFile::pathRecord(TagLastFolder, TagLastFolderUtf8, f.key() + u'=' + f.value()));
    // The error text is filled in on failure only, so m_saveError means something just after a
    // Save that returned 0.
    return IniFile::write(m_filePath, h, records, &m_saveError) ? 1 : 0;
}

int CCfgIniFile::Load()
{
    QList<IniFile::Record> records;
    const IniFile::LoadStatus status = IniFile::read(m_filePath, clientHeader(), &records);
    // Told of the result whatever it is, since Save depends on it through MayWrite.
    m_damaged.Loaded(status);
    switch (status) {
    case IniFile::LoadStatus::Ok:
        break;
    case IniFile::LoadStatus::CannotOpen:
        m_loadError = QStringLiteral("cannot open");
        return 0;
    case IniFile::LoadStatus::WrongTitle:
        m_loadError = QStringLiteral("not a configuration client settings file");
        return 0;
    case IniFile::LoadStatus::Damaged:
        m_loadError = QStringLiteral("damaged settings file");
        return 0;
    }
    // Check every record before applying any, so a bad one leaves all fields alone.
    for (const IniFile::Record &r : records) {
        bool ok = true;
        switch (r.tag) {
        case TagLanguage:
        case TagRemembered:
        case TagHeaderImage:
        case TagServerAddress:
        case TagLastFolder:
            IniFile::toText(r, &ok);
            break;
        case TagAudioPlayerUtf8:
        case TagHeaderImageUtf8:
        case TagLastFolderUtf8:
            IniFile::toUtf8Text(r, &ok);
            break;
        case TagView:
            // The size must match exactly because the block is later copied whole over m_view.
            // Each of the three texts must also hold a zero within its own field (at offsets 20,
            // 280 and 290), or reading it as text could run to the field's end without finding
            // one.
            ok = r.value.size() == int(sizeof(ViewOptions))
                 && std::memchr(r.value.constData() + offsetof(ViewOptions, audioPlayer), 0, 260)
                 && std::memchr(r.value.constData() + offsetof(ViewOptions, extensionFilter), 0, 10)
                 && std::memchr(r.value.constData() + offsetof(ViewOptions, lineFilter), 0, 10);
            break;
        default:
            // Tags outside the range pass unchecked; those without a case below are ignored when
            // applying.
            if (r.tag >= TagCompact && r.tag <= TagVoiceArea)
                ok = r.value.size() == 4;
        }
        if (!ok) {
            // IniFile::read found the file's structure sound, so the damage has to be reported
            // again here for Save to hold back.
            m_damaged.Loaded(IniFile::LoadStatus::Damaged);
            m_loadError = QStringLiteral("damaged settings file (record %1)").arg(r.tag);
            return 0;
        }
    }
    for (const IniFile::Record &r : records) {
        // Taken for text records too, where it is not used; a record shorter than four bytes just
        // gives 0.
        const int32_t n = IniFile::toInt(r);
        switch (r.tag) {
        case TagLanguage: m_language = IniFile::toText(r); break;
        case TagRemembered: m_rememberedLanguage = IniFile::toText(r); break;
        case TagHeaderImage:
        case TagHeaderImageUtf8:
            m_headerImagePath = IniFile::toPathText(r, TagHeaderImageUtf8);
            break;
        case TagServerAddress: m_serverAddress = IniFile::toText(r); break;
        case TagLastFolder:
        case TagLastFolderUtf8: {
            const QString text = IniFile::toPathText(r, TagLastFolderUtf8);
            const qsizetype at = text.indexOf(u'=');
            // A later record for the same kind replaces the earlier one.
            if (at > 0) // else no folder of any kind
                m_lastFolders.insert(text.left(at), text.mid(at + 1));
            break;
        }
        case TagView:
            // Stays within both buffers because the checking pass accepted only a record of
            // exactly this size.
            std::memcpy(&m_view, r.value.constData(), sizeof m_view);
            m_audioPlayerUtf8.clear(); // unless a record of its own follows
            break;
        case TagCompact: compactPrint = n; break;
        case TagToPrinter: printToPrinter = n; break;
        case TagToLogFile: printToLogFile = n; break;
        case TagImageAlign: headerImageAlignment = n; break;
        case TagHeaderPages: headerPages = n; break;
        case TagFirstPageOnly: imageFirstPageOnly = n; break;
        case TagFitWidth: fitImageToWidth = n; break;
        case TagKeepProportions: keepImageProportions = n; break;
        case TagPageNumber: showPageNumber = n; break;
        case TagSpare: spareFlag = n; break;
        case TagHighlighted: highlightedTitles = n; break;
        case TagLinesPerPage: linesPerPage = n; break;
        case TagPort: serverPort = n; break;
        case TagOfflineMode: offlineMode = n; break;
        // Raises a stored size below the minimum: 90000 becomes 120000, while 150000 is kept.
        case TagVoiceArea: voiceAreaSize = n < kMinVoiceArea ? kMinVoiceArea : n; break;
        default: break; // another program's or a later version's tag
        }
    }
    // The player's own record stands for the view block's empty place, wherever it lies.
    for (const IniFile::Record &r : records)
        if (r.tag == TagAudioPlayerUtf8)
            m_audioPlayerUtf8 = IniFile::toUtf8Text(r);
    // Reached only after a complete load, so an error text always belongs to the latest Load.
    m_loadError.clear();
    return 1;
}
