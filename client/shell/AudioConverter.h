#pragma once
// Turns an MP3 or WAV file into the PABX's voice file: 8000 Hz mono, 4-bit IMA
// ADPCM behind a 5-byte header (a 4-byte big-endian length of what follows, then the
// low byte of the first sample). MP3 is decoded with libmad into 16-bit stereo PCM
// first; channel mixing, rate conversion and coding are the converter's own.
// Every input is treated as hostile: sizes and format are checked before anything
// is allocated, and a message too long for the length field is refused.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace net {

struct AudioBuffer {
    QString sourcePath;
    QString outputPath;
    quint16 bitsPerSample = 0;
    quint16 channels = 0;
    int bytesPerSecond = 0;
    int seconds = 0;
    int sampleRate = 0;
    QByteArray data; // interleaved little-endian samples
    int dataLength() const { return int(data.size()); }
};

struct WavInfo {
    bool ok = false;
    int sampleRate = 0;
    bool stereo = false;
    quint16 channels = 0;
    int bytesPerSecond = 0;
    quint16 bitsPerSample = 0;
    quint16 formatTag = 0;
};

class CAudioConverter
{
public:
    enum Result : int {
        Ok = 0,
        Unsupported = 3,  // format, decoding or writing
        BadExtension = 4, // neither .MP3 nor .WAV
        Unreadable = 5,   // WAV header or samples cannot be read
        NoPath = 6,       // source or output path empty
        TooLong = 7,      // more than the voice file's length field can hold
        CannotWrite = 8,  // the voice file could not be written: WriteError() says why
    };
    // The voice file's length field keeps 17 bits.
    static constexpr int kMaxVoiceLength = 0x1FFFF;
    // Fixed buffers of the MP3 decoder.
    static constexpr int kInputSize = 46080;
    static constexpr int kOutputSize = 9216;
    // No source is loaded beyond this many bytes of samples.
    static constexpr qint64 kMaxSourceBytes = 64LL * 1024 * 1024;
    // A source file is read only as far as its seconds go; no sound file is larger
    // (a wave file's sizes are 32 bits).
    static constexpr qint64 kMaxSourceFileBytes = 4LL * 1024 * 1024 * 1024;

    CAudioConverter();
    virtual ~CAudioConverter() = default;

    // seconds: the longest message kept (15 for music on hold and DISA, 30 for the
    // answering machine). The voice area (bytes) comes from the settings unless set.
    int Convert(const QString &sourcePath, const QString &outputPath, int seconds);
    void SetVoiceAreaSize(int bytes) { m_voiceArea = bytes; }
    // After Convert: the words for the user when the voice file could not be written
    // (or was, but its folder could not be synced), with the system's reason; else empty.
    const QString &WriteError() const { return m_writeError; }

    // The parts, open for tests.
    static WavInfo ReadWavInfo(const QString &path);
    // The samples of the "data" chunk, at most maxBytes; empty when none.
    static QByteArray ReadWavData(const QString &path, qint64 maxBytes);
    int Process(AudioBuffer &buffer);
    static bool ToMono(AudioBuffer &buffer);
    static bool Resample(AudioBuffer &buffer);
    int WriteVoiceFile(const QString &path, const QList<qint16> &samples);
    quint8 EncodeSample(int sample);
    void ResetEncoder()
    {
        m_predicted = 0;
        m_index = 0;
    }
    // MP3 into 16-bit little-endian stereo PCM at the file's rate, at most seconds long
    // (and never more than kMaxSourceBytes: false then).
    static bool DecodeMp3(const QString &source, QByteArray *pcm, int seconds, int *sampleRate);
    // True when the file's start (after any ID3v2 tag) holds a run of MPEG audio
    // frames, each header where the previous frame ends and all of one version, layer
    // and sample rate, that is either kMpegLongRun frames long or at least kMpegRun
    // frames running to the end of the data or to a closing tag. Random bytes hold
    // frame syncs, and machine code short runs (up to six seen), but not such a run.
    static bool HasMpegAudio(const QString &path);
    static constexpr int kMpegRun = 4;
    static constexpr int kMpegLongRun = 16;
    // How far into the file the run is looked for.
    static constexpr qint64 kMpegScanBytes = 1024 * 1024;

private:
    int convertWav(AudioBuffer &buffer);
    int convertMp3(AudioBuffer &buffer);

    qint16 m_predicted = 0;
    int m_index = 0;
    int m_voiceArea = -1;
    QString m_writeError;
};

} // namespace net
