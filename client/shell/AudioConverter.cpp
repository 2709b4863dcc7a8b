/*
 * Convert chooses a reader by the file's suffix, and both readers fill one AudioBuffer that ends
 * in Process. Process mixes the samples to mono, averages them down to 8000 Hz, brings them to 16
 * bits and passes them to WriteVoiceFile. There EncodeSample turns samples into 4-bit codes, two
 * to a byte, using a prediction and a step index that live in the object and carry over from
 * sample to sample. ResetEncoder therefore has to run before a message is coded, and one converter
 * handles one message at a time.
 */
#include "client/shell/AudioConverter.h"

#include "settings/CfgIniFile.h"
#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QList>
#include <QtEndian>
#include <cstring>
#include <mad.h>

namespace net {

namespace {

// Step sizes of the quantiser, indexed by m_index and growing by roughly a tenth each time. The
// last index, 88, is the upper bound in EncodeSample and has to follow the table's length.
const int kStepTable[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
                            25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
                            88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
                            307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
                            1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
                            3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
                            12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by a code without its sign bit: small differences (0 to 3) lower the step by one index,
// large ones (4 to 7) raise it by 2 to 8.
const int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

QList<qint16> samples16(const AudioBuffer &b)
{
    QList<qint16> out;
    // An odd byte at the end is dropped: 7 bytes give 3 samples.
    const int n = b.dataLength() / 2;
    out.reserve(n);
    const uchar *p = reinterpret_cast<const uchar *>(b.data.constData());
    for (int i = 0; i < n; ++i)
        out.append(qFromLittleEndian<qint16>(p + 2 * i));
    return out;
}

} // namespace

CAudioConverter::CAudioConverter() = default;

int CAudioConverter::Convert(const QString &sourcePath, const QString &outputPath, int seconds)
{
    m_writeError.clear();
    if (sourcePath.isEmpty() || outputPath.isEmpty())
        return NoPath;
    AudioBuffer buffer;
    buffer.sourcePath = sourcePath;
    buffer.outputPath = outputPath;
    // With 0 seconds or less no sound is kept, and the conversion ends in an error code instead of
    // an empty voice file.
    buffer.seconds = qBound(0, seconds, 600);
    // The suffix, in either case, only selects the reader; each reader then checks the content
    // itself.
    const QString suffix = QFileInfo(sourcePath).suffix().toUpper();
    if (suffix == QLatin1String("MP3"))
        return convertMp3(buffer);
    if (suffix == QLatin1String("WAV"))
        return convertWav(buffer);
    return BadExtension;
}

// The fields are filled as far as the checks get and ok is set last, so test ok before using the
// numbers. The format chunk has to follow directly after the RIFF header.
WavInfo CAudioConverter::ReadWavInfo(const QString &path)
{
    WavInfo info;
    QFile f;
    if (platform::openRegularFile(path, kMaxSourceFileBytes, f) != platform::FileRead::Ok)
        return info;
    // Five fields of four bytes: RIFF, its size, WAVE, the chunk's name and, at offset 16, the
    // chunk's size.
    const QByteArray head = f.read(20);
    if (head.size() < 20 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE" || !head.mid(12, 4).startsWith("fmt"))
        return info;
    const quint32 size = qFromLittleEndian<quint32>(head.constData() + 16);
    // A format chunk is 16 bytes, 18 or 40 with its extension; anything else is not read.
    if (size < 16 || size > 64)
        return info;
    const QByteArray fmt = f.read(size);
    if (fmt.size() != int(size))
        return info;
    const uchar *p = reinterpret_cast<const uchar *>(fmt.constData());
    info.formatTag = qFromLittleEndian<quint16>(p);
    info.channels = qFromLittleEndian<quint16>(p + 2);
    const quint32 rate = qFromLittleEndian<quint32>(p + 4);
    const quint32 bps = qFromLittleEndian<quint32>(p + 8);
    info.bitsPerSample = qFromLittleEndian<quint16>(p + 14);
    // Plain PCM only (also inside the extensible format); sizes that a real file has.
    quint16 tag = info.formatTag;
    // The extensible format gives its real coding in the first two bytes of the identifier at
    // offset 24, present only in a chunk of 40 bytes or more. formatTag keeps the outer value.
    if (tag == 0xFFFE && size >= 40)
        tag = qFromLittleEndian<quint16>(p + 24);
    // These limits also make the casts to int below fit. 1536000 bytes a second is 192000 Hz with
    // two channels of 4 bytes. The sample width is judged later, by ToMono and Process.
    if (tag != 1 || info.channels < 1 || info.channels > 2 || rate < 1000 || rate > 192000 || bps == 0
        || bps > 192000u * 8u)
        return info;
    info.sampleRate = int(rate);
    info.bytesPerSecond = int(bps);
    info.stereo = info.channels != 1;
    info.ok = true;
    return info;
}

QByteArray CAudioConverter::ReadWavData(const QString &path, qint64 maxBytes)
{
    QFile f;
    if (platform::openRegularFile(path, kMaxSourceFileBytes, f) != platform::FileRead::Ok || !f.seek(12))
        return {};
    // Chunk by chunk: a "data" text inside another chunk is never taken for samples.
    while (!f.atEnd()) {
        const QByteArray header = f.read(8);
        if (header.size() < 8)
            return {};
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (header.startsWith("data")) {
            const qint64 available = f.size() - f.pos();
            // A chunk size beyond the end of the file is cut to what is there, then to both
            // limits: 5000 claimed, 3000 left and maxBytes 2000 give 2000 bytes.
            const qint64 take = qMin<qint64>(qMin<qint64>(size, available), qMin(maxBytes, kMaxSourceBytes));
            return take > 0 ? f.read(take) : QByteArray();
        }
        // Chunks are padded to an even length and the pad byte is not counted in the size, so a
        // chunk of 5 bytes is skipped by 6.
        if (!f.seek(f.pos() + size + (size & 1)))
            return {};
    }
    return {};
}

int CAudioConverter::convertWav(AudioBuffer &b)
{
    const WavInfo info = ReadWavInfo(b.sourcePath);
    if (!info.ok)
        return Unreadable;
    ResetEncoder();
    // Only the wanted seconds are read: 15 seconds at 176400 bytes a second are 2646000 bytes.
    b.data = ReadWavData(b.sourcePath, qint64(b.seconds) * info.bytesPerSecond);
    if (b.data.isEmpty())
        return Unreadable;
    b.channels = info.channels;
    b.sampleRate = info.sampleRate;
    b.bytesPerSecond = info.bytesPerSecond;
    b.bitsPerSample = info.bitsPerSample;
    return Process(b);
}

// Averages each left and right pair into one sample of the same width, dropping an incomplete pair
// at the end. More than one channel is taken to mean two. On false, for a width not handled here,
// the buffer is unchanged.
bool CAudioConverter::ToMono(AudioBuffer &b)
{
    if (b.channels <= 1)
        return true;
    const QByteArray in = b.data;
    QByteArray out;
    const uchar *p = reinterpret_cast<const uchar *>(in.constData());
    switch (b.bitsPerSample) {
    case 8: {
        const qsizetype pairs = in.size() / 2;
        out.resize(pairs);
        // 8-bit samples are unsigned, so silence stays at 128 when averaged.
        for (qsizetype i = 0; i < pairs; ++i)
            out[i] = char((int(p[2 * i]) + int(p[2 * i + 1])) / 2);
        break;
    }
    case 16: {
        const qsizetype pairs = in.size() / 4;
        out.resize(pairs * 2);
        for (qsizetype i = 0; i < pairs; ++i) {
            const int l = qFromLittleEndian<qint16>(p + 4 * i);
            const int r = qFromLittleEndian<qint16>(p + 4 * i + 2);
            qToLittleEndian<qint16>(qint16((l + r) / 2), reinterpret_cast<uchar *>(out.data()) + 2 * i);
        }
        break;
    }
    case 32: {
        const qsizetype pairs = in.size() / 8;
        out.resize(pairs * 4);
        for (qsizetype i = 0; i < pairs; ++i) {
            // The sum of two 32-bit samples can need 33 bits, hence 64-bit operands.
            const qint64 l = qFromLittleEndian<qint32>(p + 8 * i);
            const qint64 r = qFromLittleEndian<qint32>(p + 8 * i + 4);
            qToLittleEndian<qint32>(qint32((l + r) / 2), reinterpret_cast<uchar *>(out.data()) + 4 * i);
        }
        break;
    }
    default:
        return false;
    }
    b.data = out;
    b.channels = 1;
    return true;
}

// Replaces each run of input samples by its average. It takes the values in sequence without
// regard to channels, so the buffer must be mono already. Samples after the last full run are
// dropped, and an input too short for a single output gives false.
bool CAudioConverter::Resample(AudioBuffer &b)
{
    const int width = b.bitsPerSample / 8;
    if (b.bitsPerSample != 16 && b.bitsPerSample != 32)
        return false;
    // Input samples per output sample, that is the rate divided by 8000: 5.5125 for 44100 Hz. The
    // threshold keeps the fraction as it grows (5.5125, 11.025, 16.5375), so outputs come at i =
    // 6, 12 and 17, from 7, 6 and 5 samples, and rounding does not add up over the message.
    const double step = b.sampleRate * 0.000125;
    double threshold = step;
    qint64 sum = 0;
    qint64 count = 0;
    const qsizetype n = b.data.size() / width;
    const uchar *p = reinterpret_cast<const uchar *>(b.data.constData());
    QByteArray out;
    out.reserve(qsizetype(double(n) / qMax(step, 1.0)) * width + width);
    for (qsizetype i = 0; i < n; ++i) {
        sum += width == 2 ? qint64(qFromLittleEndian<qint16>(p + 2 * i)) : qint64(qFromLittleEndian<qint32>(p + 4 * i));
        ++count;
        if (double(i) >= threshold) {
            const qint64 v = sum / count;
            char bytes[4];
            if (width == 2)
                qToLittleEndian<qint16>(qint16(v), bytes);
            else
                qToLittleEndian<qint32>(qint32(v), bytes);
            out.append(bytes, width);
            sum = 0;
            count = 0;
            threshold += step;
        }
    }
    if (out.isEmpty())
        return false;
    b.data = out;
    b.sampleRate = 8000;
    return true;
}

// Works in place on the buffer, mixing first because Resample knows nothing of channels. 24-bit
// sound ends here, as Unreadable in stereo, where ToMono refuses it, and as Unsupported in mono.
// 8-bit sound passes only when it is at 8000 Hz already.
int CAudioConverter::Process(AudioBuffer &b)
{
    if (b.channels > 1 && !ToMono(b))
        return Unreadable;
    if (b.sampleRate != 8000) {
        if (b.bitsPerSample != 16 && b.bitsPerSample != 32)
            return Unsupported;
        if (!Resample(b))
            return Unsupported;
    }
    QList<qint16> samples;
    switch (b.bitsPerSample) {
    case 8:
        // Unsigned bytes around 128, as signed 16-bit samples.
        for (char c : std::as_const(b.data))
            samples.append(qint16((int(uchar(c)) - 128) * 256));
        break;
    case 16:
        samples = samples16(b);
        break;
    case 32: {
        const uchar *p = reinterpret_cast<const uchar *>(b.data.constData());
        // Keeps the upper half of each sample: 0x12345678 becomes 0x1234.
        for (qsizetype i = 0; i < b.data.size() / 4; ++i)
            samples.append(qint16(qFromLittleEndian<qint32>(p + 4 * i) >> 16));
        break;
    }
    default:
        return Unsupported;
    }
    return WriteVoiceFile(b.outputPath, samples);
}

// Codes the difference from the prediction as a sign bit (8) and three bits for a whole, a half
// and a quarter step. From a reset state, sample 20 meets step 7: the remainders 20, 13 and 10 set
// all three bits, so the code is 7, the prediction becomes 0 + 7 + 3 + 1 = 11 and the index 8.
quint8 CAudioConverter::EncodeSample(int sample)
{
    const int step = kStepTable[m_index];
    int d = sample - m_predicted;
    quint8 code = 0;
    if (d < 0) {
        code = 8;
        d = -d;
    }
    // The difference as a decoder rebuilds it from the code, starting from an eighth of a step.
    int vpdiff = step / 8;
    if (d >= step) {
        code |= 4;
        d -= step;
        vpdiff += step;
    }
    if (d >= step / 2) {
        code |= 2;
        d -= step / 2;
        vpdiff += step / 2;
    }
    if (d >= step / 4) {
        code |= 1;
        vpdiff += step / 4;
    }
    // The prediction moves by the rebuilt difference, not the true one; otherwise coder and
    // decoder would drift apart.
    const int predicted = (code & 8) ? m_predicted - vpdiff : m_predicted + vpdiff;
    m_predicted = qint16(qBound(-32768, predicted, 32767));
    m_index = qBound(0, m_index + kIndexAdjust[code & 7], 88);
    return code;
}

// Builds the file in memory before writing it. The step index is used as it stands, which is why
// ResetEncoder must come first. Of 10 samples, the first goes into the header and total is 6: four
// codes fill two bytes and two more fill a third, so count is 4 and the file has 8 bytes.
int CAudioConverter::WriteVoiceFile(const QString &path, const QList<qint16> &s)
{
    if (s.isEmpty())
        return Unsupported;
    // A size set through SetVoiceAreaSize wins over the settings when it is positive.
    const int area = m_voiceArea > 0 ? m_voiceArea : int(theCfgIniFile().voiceAreaSize);
    QByteArray out(4, '\0');
    m_predicted = s.at(0);
    out.append(char(s.at(0) & 0xFF));
    qint64 count = 1;
    const qsizetype total = qMax<qsizetype>(0, s.size() - 4); // the last three are not coded
    const qsizetype whole = total / 4 * 4;
    qsizetype next = 1;
    qsizetype coded = 0;
    while (coded < whole) {
        const quint8 a = EncodeSample(s.at(next++));
        const quint8 b = EncodeSample(s.at(next++));
        const quint8 c = EncodeSample(s.at(next++));
        const quint8 d = EncodeSample(s.at(next++));
        out.append(char((a << 4) | b));
        out.append(char((c << 4) | d));
        coded += 4;
        count += 2;
        // Stops short of the voice area because the code below can add two more bytes. With an
        // area of 100 the loop ends at count 91, the rest brings it to 93, and the file takes 97
        // bytes with its length field.
        if (count >= area - 10)
            break;
    }
    // Codes up to three further samples: what is left after the groups of four, or the next three
    // after an early stop. An unpaired code goes into the high half of its byte, with the low half
    // zero.
    if (coded < total) {
        quint8 byte = quint8(EncodeSample(s.at(next++)) << 4);
        ++coded;
        if (coded < total) {
            byte |= EncodeSample(s.at(next++));
            ++coded;
        }
        out.append(char(byte));
        ++count;
        if (coded < total) {
            out.append(char(EncodeSample(s.at(next++)) << 4));
            ++coded;
            ++count;
        }
    }
    // The length field holds 17 bits: a longer message would be cut short by the PABX.
    if (count > kMaxVoiceLength)
        return TooLong;
    // Fills the four zero bytes reserved at the start. The count covers the first sample's byte
    // but not these four.
    qToBigEndian<quint32>(quint32(count), reinterpret_cast<uchar *>(out.data()));
    // A voice file made before stays whole until the new one is on the disk.
    const platform::Saved saved = platform::WriteFileSafely(path, out);
    m_writeError = saved.Text(path);
    return saved ? Ok : CannotWrite;
}

namespace {

// libmad's fixed point (28 fraction bits) to 16 bits with the dither of the decoder.
struct Dither {
    quint32 r = 0xA8B9FF7Eu;
    // The noise is the difference between the low 13 bits of two successive random numbers, and
    // 4096 rounds to the nearest value. After clipping to just below 1.0, the shift leaves 15
    // fraction bits: without noise, 0.5 (1 << 27) becomes 16384.
    qint16 scale(mad_fixed_t v)
    {
        const quint32 next = r * 1664525u + 1013904223u;
        qint64 w = qint64(v) + qint64(next & 0x1FFF) - qint64(r & 0x1FFF) + 4096;
        r = next;
        w = qBound<qint64>(-(qint64(1) << 28), w, (qint64(1) << 28) - 1);
        return qint16(w >> 13);
    }
};

} // namespace

// Feeds the file to the decoder block by block and gathers its frames in pcm before they go to
// out. Once the decoder is set up, the loop is left by break and not by return, so the finish
// calls at the end are reached. True does not promise samples: with 0 seconds out stays empty.
bool CAudioConverter::DecodeMp3(const QString &source, QByteArray *out, int seconds, int *sampleRate)
{
    out->clear();
    QFile in;
    if (platform::openRegularFile(source, kMaxSourceFileBytes, in) != platform::FileRead::Ok)
        return false;
    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
    mad_stream_init(&stream);
    mad_frame_init(&frame);
    mad_synth_init(&synth);
    QByteArray input(kInputSize + MAD_BUFFER_GUARD, '\0');
    unsigned char *buf = reinterpret_cast<unsigned char *>(input.data());
    qsizetype remaining = 0;
    bool eof = false;
    bool ok = true;
    qint64 written = 0;
    qint64 cap = -1;
    *sampleRate = 0;
    QByteArray pcm;
    pcm.reserve(kOutputSize);
    bool needInput = true;
    while (ok) {
        if (needInput) {
            if (eof)
                break;
            const qint64 got = in.read(reinterpret_cast<char *>(buf) + remaining, kInputSize - remaining);
            // A failed read counts as the end of the file.
            qsizetype length = remaining + qMax<qint64>(got, 0);
            if (got < kInputSize - remaining) {
                eof = true;
                // The guard lets the decoder finish the last frame.
                std::memset(buf + length, 0, MAD_BUFFER_GUARD);
                length += MAD_BUFFER_GUARD;
            }
            mad_stream_buffer(&stream, buf, (unsigned long)length);
            stream.error = MAD_ERROR_NONE;
            needInput = false;
        }
        if (mad_frame_decode(&frame, &stream) != 0) {
            // The damage is confined to one place in the stream, so decoding goes on with what
            // follows.
            if (MAD_RECOVERABLE(stream.error))
                continue;
            if (stream.error == MAD_ERROR_BUFLEN) {
                // The block ended inside a frame: its beginning moves to the front of the buffer
                // and the next read continues behind it.
                remaining = stream.next_frame ? qsizetype(stream.bufend - stream.next_frame) : 0;
                if (remaining > 0)
                    std::memmove(buf, stream.next_frame, size_t(remaining));
                needInput = true;
                continue;
            }
            ok = false;
            break;
        }
        mad_synth_frame(&synth, &frame);
        if (*sampleRate == 0) {
            *sampleRate = int(synth.pcm.samplerate);
            // Four bytes for each stereo sample, so 15 seconds at 44100 Hz are 2646000 bytes. The
            // first frame's rate stands for the whole file.
            cap = qint64(synth.pcm.samplerate) * seconds * 4;
        }
        Dither dither;
        const bool mono = frame.header.mode == MAD_MODE_SINGLE_CHANNEL;
        for (unsigned i = 0; i < synth.pcm.length; ++i) {
            const qint16 left = dither.scale(synth.pcm.samples[0][i]);
            // Copying left without new noise lets ToMono give back exactly the same value.
            const qint16 right = mono ? left : dither.scale(synth.pcm.samples[1][i]);
            char bytes[4];
            qToLittleEndian<qint16>(left, bytes);
            qToLittleEndian<qint16>(right, bytes + 2);
            pcm.append(bytes, 4);
        }
        // kOutputSize holds two frames of 1152 stereo samples (4608 bytes each), so full frames
        // are handed on in pairs and shorter ones at once.
        if (pcm.size() + 1152 * 4 > kOutputSize || synth.pcm.length < 1152) {
            const qint64 room = cap - written;
            const qint64 n = qMin<qint64>(room, pcm.size());
            if (n > 0)
                out->append(pcm.constData(), n);
            // Long messages can reach this: at 48000 Hz, 192000 bytes a second pass the limit
            // after about 349 seconds.
            if (out->size() > kMaxSourceBytes) {
                ok = false;
                break;
            }
            written += qMax<qint64>(n, 0);
            pcm.clear();
            if (written >= cap)
                break;
        }
    }
    // A single full frame can still be waiting when the input ends; after a stop at the cap pcm is
    // empty.
    if (ok && !pcm.isEmpty() && cap > written) {
        const qint64 n = qMin<qint64>(cap - written, pcm.size());
        out->append(pcm.constData(), n);
    }
    mad_synth_finish(&synth);
    mad_frame_finish(&frame);
    mad_stream_finish(&stream);
    return ok && *sampleRate > 0 && out->size() <= kMaxSourceBytes;
}

namespace {

struct MpegHeader {
    int version = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;   // 1, 2 or 3
    int rateIndex = 0;
    int length = 0;  // bytes of the whole frame
};

// The four bytes at p as a frame header; false for anything a frame cannot start with
// (free bitrate included: its length cannot be known from the header).
bool readMpegHeader(const uchar *p, MpegHeader *h)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;
    const int layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    const int padding = (p[2] >> 1) & 1;
    // Reserved values of version, layer, rate and emphasis, together with the free and the
    // forbidden bitrate index.
    if (version == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3
        || (p[3] & 3) == 2)
        return false;
    // Kilobits per second by MPEG-1 or later, by layer, and by bitrate index less one, since 0 and
    // 15 were refused above.
    static const int kBitrates[2][3][14] = {
        {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const int layer = 4 - layerBits;
    const bool mpeg1 = version == 3;
    const int bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex - 1] * 1000;
    // MPEG-2 halves the rates and MPEG-2.5 quarters them: 44100 becomes 22050 or 11025.
    const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    h->version = version;
    h->layer = layer;
    h->rateIndex = rateIndex;
    // Layer 1 counts in units of 4 bytes, the others in bytes. Layer 3 of MPEG-1 at 128 kbit/s and
    // 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, or 418 with padding.
    if (layer == 1)
        h->length = (12 * bitrate / rate + padding) * 4;
    else
        h->length = (layer == 3 && !mpeg1 ? 72 : 144) * bitrate / rate + padding;
    return h->length >= 4;
}

} // namespace

bool CAudioConverter::HasMpegAudio(const QString &path)
{
    QFile f;
    if (platform::openRegularFile(path, kMaxSourceFileBytes, f) != platform::FileRead::Ok)
        return false;
    // An ID3v2 tag (cover pictures and all) comes first: its size is in its header.
    const QByteArray head = f.read(10);
    qint64 start = 0;
    if (head.size() == 10 && head.startsWith("ID3")) {
        // The tag's size has 7 bits in each byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257, so the audio
        // starts at 267. A footer, flagged by 0x10, adds 10 more.
        const auto b = [&](int i) { return qint64(uchar(head.at(i)) & 0x7F); };
        start = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9)) + ((uchar(head.at(5)) & 0x10) ? 10 : 0);
    }
    if (!f.seek(start))
        return false;
    const QByteArray data = f.read(kMpegScanBytes);
    const uchar *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype size = data.size();
    // After a run that is too short the search resumes one byte further on, not behind the run,
    // because a chance match may cover a real frame.
    for (qsizetype at = 0; at + 4 <= size; ++at) {
        MpegHeader first;
        if (!readMpegHeader(p + at, &first))
            continue;
        int frames = 1;
        qsizetype next = at + first.length;
        MpegHeader h;
        // The bitrate is left out of the comparison, so files with a variable bitrate pass too.
        while (frames < kMpegLongRun && next + 4 <= size && readMpegHeader(p + next, &h) && h.version == first.version
               && h.layer == first.layer && h.rateIndex == first.rateIndex) {
            ++frames;
            next += h.length;
        }
        if (frames == kMpegLongRun)
            return true;
        // A short file's frames run to its end, or to the tag written after them.
        const QByteArray rest = data.mid(next, 11);
        if (frames >= kMpegRun
            && (next + 4 > size || rest.startsWith("TAG") || rest.startsWith("APETAGEX")
                || rest.startsWith("LYRICSBEGIN") || rest.startsWith("ID3")))
            return true;
    }
    return false;
}

int CAudioConverter::convertMp3(AudioBuffer &b)
{
    ResetEncoder();
    // The decoder turns almost anything into a little sound: only audio goes on.
    if (!HasMpegAudio(b.sourcePath))
        return Unsupported;
    int rate = 0;
    if (!DecodeMp3(b.sourcePath, &b.data, b.seconds, &rate))
        return Unsupported;
    // DecodeMp3 delivers stereo even for a mono source, so Process always mixes here.
    b.bitsPerSample = 16;
    b.channels = 2;
    b.sampleRate = rate;
    return Process(b);
}

} // namespace net
