#pragma once
// The handheld program: the engine with its data image, the infrared port, the
// screen and the page manager through which every navigation goes.
#include "handheld/IrdaPort.h"
#include "handheld/PabxImage.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QMenuBar;

namespace handheld {

class CHandheldScreen;
class CPageDialog;

class CPocketprogApp : public QObject
{
    Q_OBJECT
public:
    // dataFolder: where the data-image files (*.kpx) live.
    explicit CPocketprogApp(const QString &dataFolder);
    ~CPocketprogApp() override;

    // Shows the screen with the login dialog. The engine's 40 ms tick runs from a
    // timer unless tests drive it themselves (Engine().OnLinkTimer()).
    void Start(bool runLinkTimer = true);
    // Closes the link and the screen; the program ends (quitRequested).
    void Quit();
    bool IsQuitting() const { return m_quitting; }
    // The close button, a close request, the cancel key, Exit and QUIT. Edits the
    // exchange has not been given are asked about first: written (the program ends
    // once the write ends whole), dropped, or kept with the program open. True when
    // the program ends now.
    bool RequestClose();
    // Disconnect: edits the exchange has not been given are asked about first,
    // as the close asks: written (the link ends once the write went whole), kept
    // unwritten with the link ended, or kept with the link as it is. True when the
    // disconnect was sent now.
    bool RequestDisconnect();
    // File > New and Open: replace() puts another image on screen (false when it did
    // not). Edits the exchange has not been given are asked about first: written
    // (the image is replaced once the write went whole), dropped, or kept with the
    // image as it is. Refused while a read or write runs. True when replaced now.
    bool ReplaceImage(const std::function<bool()> &replace);
    // The link said something (a status, its end): a write asked for by a close or
    // a replacement lets it go on once it went whole, or says it did not and keeps
    // the edits.
    void OnLinkNews();
    bool IsWritingFirst() const { return m_writeFirst != 0; }

    PabxImage &Engine() { return m_engine; }
    CIrdaPort &Port() { return m_port; }
    CHandheldScreen &Screen() const { return *m_screen; }
    QMenuBar *MenuBar() const;

    // Shows the page of the slot (dialog as in the page table), storing the page
    // being left; slots 0 and 1 both show the login dialog while the port is
    // closed and the session page while it is open. Returns the slot shown.
    int ShowPage(int slot, int dialogId, CPageDialog *leaving);
    int ShowPage(int slot, CPageDialog *leaving);
    CPageDialog *Page(int slot) const;
    CPageDialog *CurrentPage() const { return m_current; }
    template <class T>
    T *PageAs(int slot) const
    {
        return dynamic_cast<T *>(Page(slot));
    }

    QString ProgramFolder() const { return m_programFolder; }
    int fileMode = 1; // pages::FileMode of the File page's action button
    QFont AppFont() const { return m_appFont; }
    QFont EditFont() const { return m_editFont; }
    // The extension chosen on the Extensions page, and the line on the Lines page.
    int CurrentExtension() const;
    int CurrentLine() const;

signals:
    void quitRequested();

private:
    CPageDialog *createPage(int slot);

    PabxImage m_engine;
    CIrdaPort m_port{m_engine};
    QString m_programFolder;
    QFont m_appFont;
    QFont m_editFont;
    std::unique_ptr<CHandheldScreen> m_screen;
    std::array<CPageDialog *, 32> m_pages{};
    CPageDialog *m_current = nullptr;
    bool m_quitting = false;
    // The program ends now, unless a name typed on the File page is kept (asked).
    bool endNow();
    // Starts the write of the blocks the user was asked about; then() runs once it
    // went whole. False when it could not start (said).
    bool writeFirst(uint32_t blocks, std::function<void()> then);

    uint32_t m_writeFirst = 0;          // the blocks written before m_afterWrite runs
    std::function<void()> m_afterWrite; // the close, or the image's replacement
    bool m_writeWhenFree = false;       // the close's write waits for the user's read or write
};

} // namespace handheld
