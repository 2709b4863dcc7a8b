#pragma once
// Whether the programs' windows have a display to go to, asked before anything is
// started: without one Qt ends each program with its own words about reinstalling.
#include <QProcessEnvironment>
#include <QString>

namespace launcher {

// Empty when the windows can be shown (or the platform named in QT_QPA_PLATFORM needs
// no display); otherwise what is missing and how to get a display.
QString DisplayProblem(const QProcessEnvironment &env);

} // namespace launcher
