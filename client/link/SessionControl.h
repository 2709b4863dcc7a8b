#pragma once

namespace net {

// What the dialogs of a session ask of the main frame: end the session, or show the
// login again. The main frame installs itself; without it a dialog still ends the
// session by closing the link, and a renewed login counts as cancelled.
class CSessionControl
{
public:
    virtual ~CSessionControl() = default;
    // Closes the session (with the goodbye message when goodbye is true).
    virtual void DisconnectFromServer(bool goodbye) = 0;
    // Shows the login again; the new access level, or 4 when the user cancelled.
    virtual int ReLogin() = 0;
};

// The installed one; null when none is.
CSessionControl *GetSessionControl();
// Returns the former one.
CSessionControl *SetSessionControl(CSessionControl *control);

} // namespace net
