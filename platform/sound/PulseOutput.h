#pragma once
// Linux: every sound played by a helper program of ours (tockly-chime), started for that
// sound, that connects to the PulseAudio (or PipeWire) server, plays it and ends. The
// program waits for nothing: it hears from the helper on the GUI thread, gives up on a
// server that has not taken the sound in time, and ends a helper that outlives its sound.

#include "platform/sound/SoundPlayer.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace platform {

class PulseHelperRun;

class PulseOutput : public SoundOutput {
public:
    struct Limits {
        // A server that has not taken a sound this long after it was asked for is taken
        // to be hung: the sound is dropped (and its helper ended) rather than heard late.
        qint64 answerWithinMs = 1500;
        // How long a helper may live on after its sound's length, waiting for the server to
        // play it out: the server's own latency and some more (a PulseAudio null sink that
        // nobody records was measured to finish a sound 2 s after its length).
        qint64 playOutMs = 3000;
    };

    // helper: the helper program to start for each sound.
    explicit PulseOutput(QString helper, Limits limits);
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;
    ~PulseOutput() override;

    // Where the program finds tockly-chime: beside it as installed, which the build tree
    // mirrors.
    static QString installedHelper();

    bool start(const Wave& wave, SoundMoment moment = SoundMoment::Alone) override;
    // While the helper waits for the server, and from the moment the server took the
    // sound for its length.
    bool playing() const override;

private:
    friend class PulseHelperRun;
    QString m_helper;
    Limits m_limits;
    QObject m_runs;                     // the helpers not yet ended, ended with the output
    QPointer<PulseHelperRun> m_current; // the helper of the last sound, until it has ended
    qint64 m_heardUntilMs = 0; // when the last sound the server took has been heard to its end
};

} // namespace platform
