// The PABX voice file made from WAV and MP3 sources: golden bytes of a known tone,
// the coding limits, and hostile inputs refused before anything is allocated.
#include "TestFiles.h"
#include "client/shell/AudioConverter.h"
#include "platform/core/DurableFile.h"
#include "platform/core/RegularFile.h"
#include "tests/common/FullDisk.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <gtest/gtest.h>

using namespace net;

using namespace testfiles;

namespace {

class AudioTest : public ::testing::Test
{
protected:
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Write(path, bytes));
        return path;
    }
    QByteArray output()
    {
        QFile f(dir.filePath("out.bin"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    int convert(const QString &path, int seconds = 15)
    {
        QFile::remove(dir.filePath("out.bin"));
        return converter.Convert(path, dir.filePath("out.bin"), seconds);
    }
    QTemporaryDir dir;
    CAudioConverter converter;
};

quint32 lengthField(const QByteArray &voice)
{
    return qFromBigEndian<quint32>(voice.constData());
}

} // namespace

TEST_F(AudioTest, GoldenVoiceFileOfAOneSecondTone)
{
    converter.SetVoiceAreaSize(120000);
    // 1 kHz at 8000 Hz, 16-bit mono, amplitude 12000: 8000 samples.
    ASSERT_EQ(convert(source("tone.wav", Wav(1, 8000, 16, Tone16(8000, 1000, 8000)))), CAudioConverter::Ok);
    const QByteArray voice = output();
    ASSERT_EQ(voice.size(), 4003); // 4 + 1 + 7996 / 2
    EXPECT_EQ(voice.left(24).toHex(), "00000f9f00777dfff5778db91531abd91431abd91431abd9");
    EXPECT_EQ(QCryptographicHash::hash(voice, QCryptographicHash::Md5).toHex(), "90aad67d865cde03737660b5734dbb62");
}

TEST_F(AudioTest, LengthsOfTheCodedMessage)
{
    converter.SetVoiceAreaSize(120000);
    // 16000 samples: 15996 coded, 7998 bytes of codes, length field 7999.
    ASSERT_EQ(convert(source("a.wav", Wav(1, 8000, 16, Tone16(8000, 440, 16000)))), 0);
    QByteArray voice = output();
    EXPECT_EQ(voice.size(), 4 + 1 + 7998);
    EXPECT_EQ(lengthField(voice), 7999u);
    // An odd remainder: 9 samples code 5, the last byte's low nibble stays 0.
    ASSERT_EQ(convert(source("b.wav", Wav(1, 8000, 16, Tone16(8000, 440, 9)))), 0);
    voice = output();
    EXPECT_EQ(lengthField(voice), 4u);
    ASSERT_GT(voice.size(), 7);
    EXPECT_EQ(voice.at(7) & 0x0F, 0);
    // The voice area stops the coding 10 bytes short of its size.
    converter.SetVoiceAreaSize(1000);
    ASSERT_EQ(convert(source("c.wav", Wav(1, 8000, 16, Tone16(8000, 440, 16000)))), 0);
    EXPECT_LE(lengthField(output()), 1000u - 10 + 3);
    EXPECT_GE(lengthField(output()), 1000u - 10);
}

TEST_F(AudioTest, AMessageTooLongForTheLengthFieldIsRefused)
{
    converter.SetVoiceAreaSize(1'000'000);
    // 60 s at 8000 Hz code 240000 bytes: more than 17 bits hold.
    EXPECT_EQ(convert(source("long.wav", Wav(1, 8000, 16, Tone16(8000, 440, 480000))), 60), CAudioConverter::TooLong);
    EXPECT_EQ(output(), "<none>");
}

TEST_F(AudioTest, EightBitSamplesAreUnsigned)
{
    converter.SetVoiceAreaSize(120000);
    // Silence in 8 bits is 128: it codes as silence, first sample 0 and every code 0.
    ASSERT_EQ(convert(source("s8.wav", Wav(1, 8000, 8, QByteArray(1000, char(128))))), 0);
    const QByteArray voice = output();
    EXPECT_EQ(voice.at(4), 0);
    EXPECT_EQ(voice.mid(5), QByteArray(voice.size() - 5, '\0'));
    // Mixed stereo 8-bit at 8000 Hz works; at 11025 Hz it is not decimated: refused.
    EXPECT_EQ(convert(source("st8.wav", Wav(2, 8000, 8, QByteArray(2000, char(200))))), 0);
    EXPECT_EQ(convert(source("st8b.wav", Wav(2, 11025, 8, QByteArray(2000, char(200))))), CAudioConverter::Unsupported);
}

TEST_F(AudioTest, RatesAndDepthsAreBroughtTo8000HzMono)
{
    converter.SetVoiceAreaSize(120000);
    // 1 s at 44100 Hz, stereo 16-bit: about 8000 samples after decimation.
    QByteArray stereo;
    const QByteArray mono = Tone16(44100, 440, 44100);
    for (int i = 0; i < mono.size(); i += 2)
        stereo += mono.mid(i, 2) + mono.mid(i, 2);
    ASSERT_EQ(convert(source("cd.wav", Wav(2, 44100, 16, stereo))), 0);
    EXPECT_NEAR(double(lengthField(output())), 4000.0, 4.0);
    // 32-bit samples keep their upper 16 bits.
    QByteArray s32;
    for (int i = 0; i < 800; ++i) {
        char b[4];
        qToLittleEndian<qint32>(qint32(i % 2 ? 0x10000000 : -0x10000000), b);
        s32.append(b, 4);
    }
    EXPECT_EQ(convert(source("s32.wav", Wav(1, 8000, 32, s32))), 0);
    // 24-bit: refused as mono (3) and as stereo (5).
    EXPECT_EQ(convert(source("m24.wav", Wav(1, 8000, 24, QByteArray(300, '\1')))), CAudioConverter::Unsupported);
    EXPECT_EQ(convert(source("s24.wav", Wav(2, 8000, 24, QByteArray(600, '\1')))), CAudioConverter::Unreadable);
}

TEST_F(AudioTest, HostileAndWrongSourcesAreRefused)
{
    const QByteArray good = Wav(1, 8000, 16, Tone16(8000, 440, 400));
    auto patched = [&](int offset, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    struct Case { const char *name; QByteArray bytes; int result; };
    const Case cases[] = {
        {"not a RIFF file", "hello world, not audio at all", CAudioConverter::Unreadable},
        {"truncated header", good.left(30), CAudioConverter::Unreadable},
        {"float samples", Wav(1, 8000, 32, QByteArray(400, '\0'), 3), CAudioConverter::Unreadable},
        {"compressed format", Wav(1, 8000, 4, QByteArray(400, '\0'), 0x11), CAudioConverter::Unreadable},
        {"huge format chunk", patched(16, QByteArray("\xFF\xFF\xFF\x7F", 4)), CAudioConverter::Unreadable},
        {"zero channels", patched(22, QByteArray("\0\0", 2)), CAudioConverter::Unreadable},
        {"seven channels", patched(22, QByteArray("\x07\0", 2)), CAudioConverter::Unreadable},
        {"zero rate", patched(24, QByteArray(4, '\0')), CAudioConverter::Unreadable},
        {"data size beyond the file", patched(40, QByteArray("\xF0\xFF\xFF\xFF", 4)), CAudioConverter::Ok},
        {"no data chunk", good.left(36) + "LIST" + QByteArray(4, '\0'), CAudioConverter::Unreadable},
        {"chunk size past the end", good.left(36) + "junk" + QByteArray("\xFF\xFF\xFF\xFF", 4), CAudioConverter::Unreadable},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(source("h.wav", c.bytes)), c.result) << c.name;

    EXPECT_EQ(convert(source("x.ogg", good)), CAudioConverter::BadExtension);
    EXPECT_EQ(convert(source("x.WAV", good)), CAudioConverter::Ok);
    EXPECT_EQ(converter.Convert(dir.filePath("x.wav"), QString(), 15), CAudioConverter::NoPath);
    EXPECT_EQ(converter.Convert(QString(), dir.filePath("o.bin"), 15), CAudioConverter::NoPath);
    // MP3s that hold no audio.
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise.append(char((i * 7919 + 13) % 253));
    EXPECT_EQ(convert(source("noise.mp3", noise)), CAudioConverter::Unsupported);
    EXPECT_EQ(convert(source("wave.Mp3", good)), CAudioConverter::Unsupported);
    EXPECT_EQ(convert(source("empty.mp3", QByteArray())), CAudioConverter::Unsupported);
    EXPECT_EQ(convert(source("cut.mp3", SilentMp3(6).left(6 * 417 - 200))), CAudioConverter::Ok);
}

TEST_F(AudioTest, Mp3IsDecodedAndCutAtTheLimit)
{
    converter.SetVoiceAreaSize(120000);
    // 2 s of silence: decoded to 16-bit stereo at 44100 Hz, then to 8000 Hz.
    ASSERT_EQ(convert(source("two.mp3", SilentMp3(77))), CAudioConverter::Ok);
    const QByteArray voice = output();
    EXPECT_NEAR(double(lengthField(voice)), 77 * 1152 * 8000.0 / 44100 / 2, 600.0);
    // 35 s under a 30 s limit: the intermediate PCM stops at 44100 * 30 * 4 bytes.
    int rate = 0;
    QByteArray pcm;
    ASSERT_TRUE(CAudioConverter::DecodeMp3(source("long.mp3", SilentMp3(1340)), &pcm, 30, &rate));
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(pcm.size(), 5292000);
    // The conversion leaves nothing but the voice file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"long.mp3", "out.bin", "two.mp3"}));
}

// A voice file the disk cannot take: the one made before stays whole, nothing is left
// beside it, and the system's reason is said (it is no wrong type of source).
TEST_F(AudioTest, AVoiceFileOnAFullDiskKeepsTheOldOneAndSaysWhy)
{
    testsupport::FullDisk disk;
    if (!disk.Made())
        GTEST_SKIP() << "no file system of the test's own can be mounted (needs root)";
    converter.SetVoiceAreaSize(120000);
    const QString wav = source("tone.wav", Wav(1, 8000, 16, Tone16(8000, 1000, 8000)));
    const QString mp3 = source("two.mp3", SilentMp3(77));
    const QString voice = disk.Path("out.bin");
    ASSERT_TRUE(Write(voice, "held"));
    ASSERT_TRUE(disk.Fill());
    for (const QString &from : {wav, mp3}) {
        SCOPED_TRACE(from.toStdString());
        EXPECT_EQ(converter.Convert(from, voice, 15), CAudioConverter::CannotWrite);
        EXPECT_EQ(converter.WriteError(), platform::CannotWriteText(voice, platform::SystemReason(ENOSPC)));
        QFile kept(voice);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "held");
        EXPECT_EQ(QDir(QFileInfo(voice).path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"filler", "out.bin"}));
    }
    disk.Empty();
    EXPECT_EQ(converter.Convert(wav, voice, 15), CAudioConverter::Ok);
    EXPECT_TRUE(converter.WriteError().isEmpty());
    EXPECT_EQ(QFileInfo(voice).size(), 4003);
}

TEST_F(AudioTest, OnlyARunOfAgreeingMpegFramesIsConverted)
{
    converter.SetVoiceAreaSize(120000);
    // Half a second of tone made by lame at each MPEG version, one behind an ID3v2 tag.
    const QDir made(QStringLiteral(VELDMARK_MP3_DIR));
    const QStringList files = made.entryList({"*.mp3"}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 4);
    QByteArray real;
    for (const QString &name : files) {
        QFile f(made.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        real = f.readAll();
        ASSERT_EQ(convert(source(name, real)), CAudioConverter::Ok) << name.toStdString();
        // Half a second at 8000 Hz, two samples a byte, give or take the coder's padding.
        EXPECT_NEAR(double(lengthField(output())), 2000.0, 600.0) << name.toStdString();
    }

    // Noise holding frame syncs: random bytes, in which lie pairs of frames as a program
    // may hold them by chance, a header and zeros where the next header follows.
    QRandomGenerator random(34);
    QByteArray noise(2 * 1024 * 1024, '\0');
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    for (int i = 0; i < 40; ++i)
        noise.replace(int(random.bounded(noise.size() - 1000)), 2 * 417, SilentMp3(2));
    ASSERT_GT(noise.count('\xFF'), 8000);
    EXPECT_EQ(convert(source("noise.mp3", noise)), CAudioConverter::Unsupported);
    EXPECT_EQ(output(), "<none>");
    // A program named .mp3.
    QFile program(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    EXPECT_EQ(convert(source("program.mp3", program.read(2 * 1024 * 1024))), CAudioConverter::Unsupported);
    // Machine code holds short runs by chance: headers of one kind five frames apart
    // (MPEG-1 layer 1, 32 kHz: 192 bytes a frame), in the midst of other bytes.
    QByteArray code = noise.mid(4000, 64 * 1024);
    code.replace('\xFF', '\x90');
    for (int i = 0; i < 5; ++i)
        code.replace(20000 + i * 192, 4, QByteArray::fromHex(i % 2 ? "ffff4989" : "ffff4889"));
    EXPECT_FALSE(CAudioConverter::HasMpegAudio(source("code.mp3", code)));
    // Three frames are not yet a run; real audio after some junk still is one.
    EXPECT_EQ(convert(source("three.mp3", SilentMp3(3))), CAudioConverter::Unsupported);
    EXPECT_EQ(convert(source("late.mp3", noise.left(3000) + real)), CAudioConverter::Ok);
}
