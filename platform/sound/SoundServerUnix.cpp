// Linux: whether a PulseAudio (or PipeWire) server answers, asked without waiting.

#include "platform/sound/SoundServerUnix.h"

#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {

bool socketAnswers(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), name.size());
    // Never blocks: a server whose queue of new connections is full is as good as gone.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        || errno == EINPROGRESS;
    ::close(fd);
    return answered;
}

} // namespace

bool serverAnswers() {
    QStringList sockets;
    const QString configured = qEnvironmentVariable("PULSE_SERVER");
    if (!configured.isEmpty()) {
        for (QString server : configured.split(u' ', Qt::SkipEmptyParts)) {
            if (server.startsWith(u'{')) // "{machine id}address"
                server = server.mid(server.indexOf(u'}') + 1);
            if (server.startsWith(QLatin1String("unix:")))
                server = server.mid(5);
            if (!server.startsWith(u'/'))
                return true; // a network server: left to the sound library
            sockets << server;
        }
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty())
            sockets << runtime + QLatin1String("/pulse/native");
        sockets << QStringLiteral("/run/pulse/native") << QStringLiteral("/var/run/pulse/native");
    }
    for (const QString& socket : sockets)
        if (socketAnswers(socket))
            return true;
    return false;
}

} // namespace platform
