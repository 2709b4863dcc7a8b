#pragma once
// Switches that travel as a text of "1"/"0" characters, one per switch.
#include <QString>
#include <array>

namespace net {

// Switch states from a text of "1"/"0" of exactly states.size() characters; false
// (and nothing changed) for another length.
template <size_t N>
bool FlagsFromText(const QString &text, std::array<int, N> &states)
{
    if (text.size() != qsizetype(N))
        return false;
    for (size_t i = 0; i < N; ++i)
        states[i] = text[qsizetype(i)] == u'1' ? 1 : 0;
    return true;
}

template <size_t N>
QString FlagsToText(const std::array<int, N> &states)
{
    QString out;
    for (int s : states)
        out += s ? u'1' : u'0';
    return out;
}

// As FlagsFromText, but a shorter or longer text sets the switches it covers.
template <size_t N>
void FlagsFromPrefix(const QString &text, std::array<int, N> &states)
{
    for (size_t i = 0; i < N && qsizetype(i) < text.size(); ++i)
        states[i] = text[qsizetype(i)] == u'1' ? 1 : 0;
}

} // namespace net
