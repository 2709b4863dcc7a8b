#pragma once
// The files this program wrote for a user to keep or pass on (the call log "Salva"
// writes, a provider "Esporta" writes), known again by their bytes: a file read back
// exactly as it was written is the program's own, and nothing in it is a guess (its
// numbers lost no zeros, its dates are day first). A file of the same bytes that this
// program did not write (another computer's export) is not known, and is read as any
// other. Kept as the size and SHA-256 of the last kKept files written, one a line, in
// "OwnFiles/written" of the suite's per-user data folder, saved through the safe write;
// a store that cannot be read or written only means the files are not known.
#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

namespace model {

class OwnFiles
{
public:
    static constexpr int kKept = 200;

    // A file's digest, made a piece at a time as it is written or read.
    class Digest
    {
    public:
        void Add(QByteArrayView bytes);
        void Reset();
        qint64 Size() const { return m_size; }
        // The line the store keeps for it.
        QByteArray Line() const;

    private:
        QCryptographicHash m_hash{QCryptographicHash::Sha256};
        qint64 m_size = 0;
    };

    // A file the program wrote whole (its save took the old file's place).
    static void Remember(const Digest &written);
    static void Remember(QByteArrayView bytes);
    // Whether a file of this size may be known: only then is its digest worth making.
    static bool MayKnow(qint64 size);
    static bool Knows(const Digest &read);
    static bool Knows(QByteArrayView bytes);
    // Where the store is.
    static QString StorePath();
};

} // namespace model
