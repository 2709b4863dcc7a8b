/*
 * Builds test input in memory, byte for byte and without randomness, so that a run can be repeated
 * exactly. Header and WithHeader work as a pair: the first lays out the 256 identifying bytes, the
 * second extends them to a full file. The audio builders are separate, and Tone16 yields sample
 * bytes that Wav can wrap.
 */
#include "TestFiles.h"

#include <QFile>
#include <QtEndian>
#include <cmath>

namespace testfiles {

QByteArray Header(int tagOffset, const QByteArray &tag, const QByteArray &version)
{
    QByteArray h(256, '\0');
    h.replace(0, 9, "VELTO SpA");
    // Each replace overwrites as many bytes as it inserts, so the header stays 256 bytes long if
    // the fields fit.
    h.replace(tagOffset, tag.size(), tag);
    h.replace(44, version.size(), version);
    return h;
}

QByteArray WithHeader(const QByteArray &header, int size)
{
    QByteArray out = header;
    // The i / 1024 term sets 1024-byte blocks apart: i * 31 alone repeats every 256 bytes. Offset
    // 1024 gives 1 and offset 2048 gives 2.
    for (int i = int(out.size()); i < size; ++i)
        out.append(char((i * 31 + i / 1024) & 0xFF));
    // Cuts the header itself when size is below its length.
    return out.left(size);
}

QByteArray Wav(int channels, int rate, int bits, const QByteArray &samples, int formatTag)
{
    QByteArray w;
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        w.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        w.append(b, 2);
    };
    w.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for
    // the data chunk's header make 36.
    u32(quint32(36 + samples.size()));
    w.append("WAVEfmt ");
    u32(16);
    u16(quint16(formatTag));
    u16(quint16(channels));
    u32(quint32(rate));
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    w.append("data");
    u32(quint32(samples.size()));
    w.append(samples);
    return w;
}

QByteArray Tone16(int rate, int hz, int count, int amplitude)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const qint16 v = qint16(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    }
    return out;
}

QByteArray SilentMp3(int frames)
{
    // Header FF FB 90 00: MPEG-1 layer III, no CRC, 128 kbit/s, 44100 Hz, stereo; a
    // zero side information codes silence. 144 * 128000 / 44100 = 417 bytes a frame.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    QByteArray out;
    for (int i = 0; i < frames; ++i)
        out += frame;
    return out;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testfiles
