/*
 * Answers the client's records inside the test process: OnRecord logs each one, then replies by
 * its type from one simulated exchange. Raw bytes go in as they are, texts wrapped in frames.
 * Tests steer the replies through the public fields, which are read afresh at every record. Raw
 * data reaches the exchange only while reserved is set.
 */
#include "SimServer.h"

SimServer::SimServer(const pabxsim::SimOptions &options) : sim(options)
{
    // Framed, as the server leaves the exchange between jobs.
    sim.Input("\rATD CONFIG\r");
}

QStringList SimServer::Commands() const
{
    QStringList out;
    for (const QByteArray &r : raw) {
        // Packets start with 0x01 or 0x02 and their end record is 0x04, while "ATD" starts with
        // 0x41 and is kept.
        if (!r.isEmpty() && quint8(r.at(0)) > 0x04)
            out.append(QString::fromLatin1(r));
    }
    return out;
}

QList<pabxsim::ReceivedFile> SimServer::Files()
{
    QList<pabxsim::ReceivedFile> files;
    sim.WithConsole([&](pabxsim::SimConsole &c) { files = c.Files(); });
    return files;
}

void SimServer::OnRecord(const ServerMessage &m, const QByteArray &)
{
    types.append(m.type);
    switch (m.type) {
    case MSG_RESERV_SERVER:
        ++reservations;
        if (reserveAnswer == QLatin1String("OK"))
            reserved = true;
        if (!reserveAnswer.isEmpty())
            SendRecord(MSG_RESERV_SERVER, reserveAnswer.toLatin1());
        return;
    case MSG_RELEASE_SERVER:
        ++releases;
        if (!answerRelease)
            return;
        // The answer is picked before the flag is cleared, so a second release in a row gets "KO".
        SendRecord(MSG_RELEASE_SERVER, reserved ? "OK" : "KO");
        reserved = false;
        return;
    case MSG_PABX_RAW: {
        raw.append(m.Data());
        if (!reserved)
            return;
        const QByteArray out = sim.Input(m.Data());
        // Output longer than kMaxPayload is split over several records in order; empty output
        // sends none.
        for (qsizetype at = 0; at < out.size(); at += ServerMessage::kMaxPayload)
            SendRecord(MSG_PABX_RAW, out.mid(at, ServerMessage::kMaxPayload));
        return;
    }
    case MSG_PABX_TEXT:
    case MSG_TRACKED_TEXT: {
        const QByteArray text = m.Text();
        texts.append({m.type, QString::fromLatin1(text)});
        // Busy and silent are tested before sim.Input, so such a text is logged but never changes
        // the exchange.
        if (busy) {
            SendRecord(MSG_SERVER_BUSY, QByteArray());
            return;
        }
        if (silent.contains(QString::fromLatin1(text)))
            return;
        pabxsim::Deframer d;
        d.Feed(sim.Input(pabxsim::EncodeFrame(1, 1, text)));
        for (const pabxsim::Frame &f : d.TakeFrames())
            SendRecord(MSG_PABX_TEXT, f.payload);
        return;
    }
    default:
        return;
    }
}
