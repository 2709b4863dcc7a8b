#include "handheld/SessionStatus.h"

#include "handheld/DataImage.h"

namespace pages {

QString ReleaseText(const uint8_t *image)
{
    const QString digits = img::UnpackDigits(image + img::kRelease, 4);
    return QStringLiteral("Release ") + digits.left(2) + QLatin1Char('.') + digits.mid(2, 2);
}

QString SessionStatusText(qintptr w, qintptr n, const QString &current)
{
    const QString number = QStringLiteral(" %1").arg(n);
    switch (w) {
    case 2: return QStringLiteral("Reading SwitchBoard");
    case 3: return QStringLiteral("Reading Line") + number;
    case 4: return QStringLiteral("Reading Extension") + number;
    case 5: return QStringLiteral("Reading Doorphone");
    case 6: return QStringLiteral("Reading Class") + number;
    case 7: return QStringLiteral("Reading List") + number;
    case 66: return QStringLiteral("Writing SwitchBoard");
    case 67: return QStringLiteral("Writing Line") + number;
    case 68: return QStringLiteral("Writing Extension") + number;
    case 69: return QStringLiteral("Writing Doorphone");
    case 70: return QStringLiteral("Writing Class") + number;
    case 71: return QStringLiteral("Writing List") + number;
    case 82: {
        static const char *const kinds[] = {"Reset System", "Reset Phonebook", "Reset Profile",
                                            "Reset Provider", "Reset Prefixes", "Reset BlackList"};
        return (n >= 0 && n <= 5) ? QString::fromLatin1(kinds[n]) : current;
    }
    case 253: return QStringLiteral("Reset OK!");
    case 254: return QStringLiteral("Writing OK!");
    case 255: return QStringLiteral("Reading OK!");
    case 386: return QStringLiteral("Reading error on SwitchBoard");
    case 387: return QStringLiteral("Reading error on Line") + number;
    case 388: return QStringLiteral("Reading error on Extension") + number;
    case 389: return QStringLiteral("Reading error on DoorPhone");
    case 390: return QStringLiteral("Reading error on Class") + number;
    case 391: return QStringLiteral("Reading error on List") + number;
    case 434: return QStringLiteral("Writing error on SwitchBoard");
    case 435: return QStringLiteral("Writing error on Line") + number;
    case 436: return QStringLiteral("Writing error on Extension") + number;
    case 437: return QStringLiteral("Writing error on Doorphone");
    case 438: return QStringLiteral("Writing error on Class") + number;
    case 439: return QStringLiteral("Writing error on List") + number;
    case 466: {
        static const char *const kinds[] = {"Reset error on System", "Reset error on Phonebook",
                                            "Reset error on Profile", "Reset error on Provider",
                                            "Reset error on Prefixes", "Reset error on BlackList"};
        return (n >= 0 && n <= 5) ? QString::fromLatin1(kinds[n]) : current;
    }
    default: return current;
    }
}

} // namespace pages
