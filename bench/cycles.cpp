// Resident memory over many reminders: the program's own windows, driven through the
// clock seam as fast as they go. Each cycle plans a reminder with the Start button, ticks
// Timer1 at the planned second (the overlay comes up and the "Notification" box with it),
// answers the box with OK as a user would, and lets Timer3 close the overlay.
//
//   tockly_bench_cycles [CYCLES] [REPORT_EVERY] [sound|silent] [ANSWER_MS] [GAP_MS]
// prints "cycles=N rss_kb=R" after 0 cycles and every REPORT_EVERY cycles; "silent"
// unticks the sound check box first (to tell the sound's share from the windows');
// ANSWER_MS is how long the box stays up before OK is pressed, GAP_MS how long the program
// is left idle between cycles (both default 0).

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "notification/Unit3.h"
#include "platform/Application.h"
#include "platform/clock/Clock.h"
#include "platform/widgets/Controls.h"
#include "theme/Theme.h"

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// A window of its own, or drawn inside the form that owns it (the overlay).
QMessageBox* visibleBox()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// Stands in for the user and for the passing of 300 ms: presses OK on the box from a
// fresh event (inside the box's own loop), then ticks Timer3 once the overlay's modal
// loop runs on its own.
class User : public QObject {
public:
    int answered = 0;
    explicit User(int answerMs) : m_answerMs(answerMs)
    {
        m_poll.setInterval(1);
        connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }

private:
    void poll()
    {
        if (QMessageBox* box = visibleBox()) {
            if (box == m_pressing)
                return;
            m_pressing = box;
            QTimer::singleShot(m_answerMs, box, [this, box] {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->close();
                ++answered;
                m_pressing = nullptr;
            });
        } else if (Form3->isVisible() && Form1->Timer3->enabled()) {
            Form1->Timer3->tickNow();
        }
    }
    QTimer m_poll;
    QMessageBox* m_pressing = nullptr;
    int m_answerMs;
};

} // namespace

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    const int cycles = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int every = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;

    platform::TestClock clock(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
    platform::Clock::setInstance(&clock);

    // As the program starts, less the event loop.
    application.setDesktopFileName(QStringLiteral("tockly"));
    theme::registerFonts();
    theme::trySetStyle(QStringLiteral("Brisko_3_2"));
    platform::Application::setTitle(QStringLiteral("Tockly"));
    app::createForms();
    if (argc > 3 && QByteArray(argv[3]) == "silent")
        Form1->checkbox_play_sound->setChecked(false);
    Form1->show();
    QCoreApplication::processEvents();

    User user(argc > 4 ? std::atoi(argv[4]) : 0);
    int failures = 0;
    int extraBoxes = 0; // boxes beyond one a cycle, so one fault is counted once
    // For finding where the memory is: TOCKLY_BENCH_DUMP=DIR keeps the mappings and the
    // allocator's state at every report as DIR/smaps.N and DIR/malloc.N.
    const QString dumpDir = qEnvironmentVariable("TOCKLY_BENCH_DUMP");
    auto report = [&dumpDir](int n) {
        std::printf("cycles=%d rss_kb=%ld\n", n, rssKb()), std::fflush(stdout);
        if (dumpDir.isEmpty())
            return;
        QFile smaps(QStringLiteral("/proc/self/smaps")), copy(dumpDir + QStringLiteral("/smaps.%1").arg(n));
        if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::Truncate))
            copy.write(smaps.readAll()); // a file of /proc has no size to copy by
        if (FILE* f = std::fopen(qPrintable(dumpDir + QStringLiteral("/malloc.%1").arg(n)), "w")) {
            malloc_info(0, f);
            std::fclose(f);
        }
    };
    report(0);
    // Each cycle is its own event of the main loop, as a user's click would be: objects
    // let go (deleteLater) inside the nested loops of one cycle are freed on the way back.
    int n = 0;
    const int gapMs = argc > 5 ? std::atoi(argv[5]) : 0;
    std::function<void()> cycle = [&] {
        ++n;
        const QTime planned = QTime(9, 0, 0).addSecs(n % 36000);
        clock.setTime(planned.addSecs(-1));
        Form1->DateTimePicker1->setDateTime(QDateTime(QDate(2026, 1, 1), planned));
        Form1->Button_run_notification->click();
        Form1->Timer1->tickNow(); // a second early: nothing happens
        clock.setTime(planned.addMSecs(250));
        Form1->Timer1->tickNow(); // returns once the overlay has closed
        Form1->Timer3->tickNow(); // the tick after that stops Timer3
        if (user.answered != n + extraBoxes || Form3->isVisible() || Form1->Timer3->enabled()
            || Form1->Timer1->enabled() || Form1->Button_run_notification->text() != QLatin1String("Start")) {
            if (++failures <= 5)
                std::fprintf(stderr, "cycle %d: boxes %d, overlay %s, Timer1 %d, Timer3 %d, button %s\n", n,
                             user.answered - n - extraBoxes + 1, Form3->isVisible() ? "up" : "down",
                             Form1->Timer1->enabled(), Form1->Timer3->enabled(),
                             qPrintable(Form1->Button_run_notification->text()));
            extraBoxes = user.answered - n;
        }
        // Measured from the next event, once what the cycle let go (deleteLater, windows
        // released after hiding) has been freed, so that every sample sees the program at rest.
        QTimer::singleShot(gapMs, &application, [&] {
            if (n % every == 0)
                report(n);
            if (n < cycles)
                cycle();
            else
                QCoreApplication::quit();
        });
    };
    QTimer::singleShot(0, &application, cycle);
    QCoreApplication::exec();
    if (failures)
        std::fprintf(stderr, "tockly_bench_cycles: %d cycles did not come back to rest\n", failures);
    app::destroyForms();
    platform::Clock::setInstance(nullptr);
    return failures ? 1 : 0;
}
