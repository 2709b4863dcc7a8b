#pragma once
// Files the download tests feed in: checked headers, WAV sources, MP3 frames.
#include <QByteArray>
#include <QString>

namespace testfiles {

// A header of 256 bytes: the maker's text, a tag at its offset, a version at 44.
QByteArray Header(int tagOffset, const QByteArray &tag, const QByteArray &version = "02.32");
// A firmware (or phrase, LCR) file of size bytes starting with a header.
QByteArray WithHeader(const QByteArray &header, int size);
// A WAV file: PCM with the given layout and sample bytes.
QByteArray Wav(int channels, int rate, int bits, const QByteArray &samples, int formatTag = 1);
// Little-endian 16-bit samples of a sine tone.
QByteArray Tone16(int rate, int hz, int count, int amplitude = 12000);
// MPEG-1 layer III frames of silence (44100 Hz, 128 kbit/s, 1152 samples each).
QByteArray SilentMp3(int frames);
bool Write(const QString &path, const QByteArray &bytes);

} // namespace testfiles
