#pragma once
// Switches that travel as a text of "1"/"0" characters, one per switch. A switch
// not known (NotKnown.h) is NotKnown::kFlag, its character a mark; a masked text
// sets every switch not known.
#include "client/editors/NotKnown.h"

#include <QString>
#include <array>

namespace net {

// Switch states from a text of "1"/"0" of exactly states.size() characters; false
// (and nothing changed) for another length.
template <size_t N>
bool FlagsFromText(const QString &text, std::array<int, N> &states)
{
    if (NotKnown::IsMasked(text)) {
        states.fill(NotKnown::kFlag);
        return true;
    }
    if (text.size() != qsizetype(N))
        return false;
    for (size_t i = 0; i < N; ++i)
        states[i] = NotKnown::Flag(text, int(i));
    return true;
}

template <size_t N>
QString FlagsToText(const std::array<int, N> &states)
{
    QString out;
    for (int s : states)
        out += NotKnown::FlagChar(s);
    return out;
}

// As FlagsFromText, but a shorter or longer text sets the switches it covers.
template <size_t N>
void FlagsFromPrefix(const QString &text, std::array<int, N> &states)
{
    if (NotKnown::IsMasked(text)) {
        states.fill(NotKnown::kFlag);
        return;
    }
    for (size_t i = 0; i < N && qsizetype(i) < text.size(); ++i)
        states[i] = NotKnown::Flag(text, int(i));
}

} // namespace net
