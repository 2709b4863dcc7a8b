#pragma once
// A modal window that a close did not end fails the case, and is ended (with any
// window over it, as their Escape) instead of leaving the case waiting for ever.
#include "platform/ui/EndAsEscape.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

class ModalGuard
{
public:
    explicit ModalGuard(int ms)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            if (QWidget *open = platform::WindowAskingOver(nullptr)) {
                ADD_FAILURE() << "still open: " << open->metaObject()->className();
                platform::EndWindowsAskingOver(nullptr);
            }
        });
        m_timer.start(ms);
    }

private:
    QTimer m_timer;
};

} // namespace testsupport
