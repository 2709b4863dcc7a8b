#pragma once
#include <QString>

// "Ketr" followed by U+00E0: the caption of the handheld's message boxes and the
// base of its window titles. The handheld's texts are English and not translated.
QString AppTitle();
