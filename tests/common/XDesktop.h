#pragma once
// A desktop of the test's own for programs started on a real display: an Xvfb screen of
// a given size on the first display number free (listening on its abstract socket only)
// and the window manager openbox (package openbox), which has no notification area;
// read with xdotool (package xdotool) and xprop and xwininfo (package x11-utils).
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class XDesktop
{
public:
    ~XDesktop();
    // The screen and its window manager, which reads openboxConfig (an rc.xml's text;
    // empty: its defaults). A start that did not come up (either ended, or never
    // answered) is tried afresh, a few times. False when none came up (Said tells why).
    bool Start(QSize screen, const QString &openboxConfig = {});
    QString Display() const { return m_display; }
    // What each start tried said: the display Xvfb gave, how each program ended or that
    // it runs, and what each wrote.
    QString Said();
    // The environment of a program shown on this desktop.
    QProcessEnvironment Environment(QProcessEnvironment env) const;

    // The output of an X tool run on this desktop (empty when it failed).
    QString Tool(const QString &program, const QStringList &arguments) const;
    // Whether it succeeded.
    bool Run(const QString &program, const QStringList &arguments) const;
    // The windows shown (viewable) of the process; of any process whose title matches
    // the regular expression name when pid is 0.
    QList<quint64> ShownWindows(qint64 pid, const QString &name = QStringLiteral(".")) const;
    QString Title(quint64 window) const;
    qint64 ProcessOf(quint64 window) const;
    // The window with the keyboard (_NET_ACTIVE_WINDOW), 0 when none.
    quint64 ActiveWindow() const;
    // The managed windows, bottom first (_NET_CLIENT_LIST_STACKING).
    QList<quint64> Stacking() const;
    // The window's frame on the screen: the window and its decoration
    // (_NET_FRAME_EXTENTS).
    QRect Frame(quint64 window) const;
    // The screen's area for windows (_NET_WORKAREA of the first desktop).
    QRect WorkArea() const;

private:
    bool startOnce(QSize screen, const QStringList &arguments, int attempt);
    QString attemptSaid();

    QProcess m_x;
    QProcess m_manager;
    QTemporaryDir m_home;
    QString m_display;
    QString m_named; // the display Xvfb gave, answering or not
    QString m_said;  // of the starts tried before
    int m_attempt = 0;
    bool m_managerTried = false;
    bool m_up = false;
};

// An Xvfb screen of the given size on the first display number free (Xvfb takes the
// first no other X server holds), with no lock or socket file: its display once it
// answers an X client, empty when it did not start, ended, or never answered. Its error
// output goes to errorFile when one is given; named takes the display it gave.
QString StartXvfb(QProcess &x, QSize screen, const QString &errorFile = {}, QString *named = nullptr);

// How the process is: running (its id), or how it ended.
QString ProcessState(QProcess &process);

// "x,y wxh", for a failure's message.
QString RectText(const QRect &r);

} // namespace testsupport
