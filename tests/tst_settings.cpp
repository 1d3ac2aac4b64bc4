// The two preferences: loaded once when the main window is made, saved on every click.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/Application.h"
#include "platform/registry/RegistryFileBackend.h"
#include "platform/registry/RegistryHive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform::registry;

namespace {

const std::u16string kKey = u"software\\tockly_3_en";
const std::u16string kSound = u"play_sound";
const std::u16string kCheck = u"check_run_notifications_when_minimize_program";

// What a stored value is before start-up: absent, or a type and text.
struct Stored {
    bool present = false;
    std::uint32_t type = RegSz;
    std::u16string text;
};
Stored sz(const std::u16string& text)
{
    return {true, RegSz, text};
}

QString hivePath()
{
    return QString::fromStdString(hiveFilePath());
}

// The file's identity: a save replaces the file, so a new inode means a write.
ino_t inode(const std::string& path = hiveFilePath())
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A second name for the file as it is now, which keeps its inode from being reused.
std::string witness()
{
    const auto name = hiveFilePath() + ".witness";
    ::link(hiveFilePath().c_str(), name.c_str());
    return name;
}

// The values of the program's key in the order the file holds them.
QStringList storedValues()
{
    QFile file(hivePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Hive hive;
    ParseError error;
    if (!hive.parse(file.readAll().toStdString(), error))
        return {QStringLiteral("damaged")};
    QStringList out;
    for (const auto& key : hive.keys()) {
        if (!sameName(key.path, u"HKEY_CURRENT_USER\\" + kKey))
            continue;
        for (const auto& entry : key.entries) {
            const auto* v = std::get_if<HiveValue>(&entry);
            if (!v)
                continue;
            Accessor reader;
            reader.OpenKey(kKey, false);
            out << QString::fromStdU16String(v->name) + u'=' + QString::fromStdU16String(reader.ReadString(v->name))
                    + (v->value.data.size() == 4 ? QString() : QStringLiteral(" (not 4 bytes)"));
        }
    }
    return out;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList savedAs(bool sound, bool check)
{
    return {QStringLiteral("play_sound=") + (sound ? u'y' : u'n'),
            QStringLiteral("check_run_notifications_when_minimize_program=") + (check ? u'y' : u'n')};
}

// A settings file as the user or the system may leave it while the program runs: what is
// done to it before a click, the message that click brings (empty: none), how often the
// click reads and writes the file, what must hold afterwards, and what is undone before
// the next click, which must then save as usual.
struct SaveScene {
    std::function<void(const QString& folder)> before;
    QString message; // %1: the settings file
    int reads = 1;
    int writes = 1;
    std::function<void(const QString& folder)> after;
    std::function<void()> undo;
    std::function<void(const QString& folder)> afterNext; // what the next click must leave
};

} // namespace

Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(SaveScene)

class TestSettings : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> m_home;
    QList<SeenBox> m_startBoxes;

    void store(const std::u16string& name, const Stored& stored)
    {
        if (!stored.present)
            return;
        Accessor registry;
        QVERIFY(registry.OpenKey(kKey, true));
        if (stored.type == RegDword)
            registry.WriteInteger(name, 1);
        else
            registry.writeValue(name, {stored.type, textData(stored.text)});
    }
    void start()
    {
        BoxWatcher watcher;
        app::createForms();
        m_startBoxes = watcher.seen;
    }
    bool sound() const { return Form1->checkbox_play_sound->isChecked(); }
    bool check() const { return Form1->Checkbox_check_run_notifications_when_minimize_program->isChecked(); }
    void clickSound() { QTest::mouseClick(Form1->checkbox_play_sound, Qt::LeftButton); }

private slots:
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_home->path().toLocal8Bit());
        m_startBoxes.clear();
    }
    void cleanup()
    {
        app::destroyForms();
        QVERIFY(BoxWatcher::visibleBox() == nullptr);
    }

    void loadAppliesStoredValuesAndWritesNothing_data()
    {
        QTest::addColumn<Stored>("sound");
        QTest::addColumn<Stored>("check");
        QTest::addColumn<bool>("soundChecked");
        QTest::addColumn<bool>("checkChecked");
        QTest::newRow("no key: defaults") << Stored{} << Stored{} << true << true;
        QTest::newRow("n and n") << sz(u"n") << sz(u"n") << false << false;
        QTest::newRow("y and n") << sz(u"y") << sz(u"n") << true << false;
        QTest::newRow("n and y") << sz(u"n") << sz(u"y") << false << true;
        QTest::newRow("N and no check") << sz(u"N") << sz(u"no") << true << true;
        QTest::newRow("n with a blank, empty text") << sz(u"n ") << sz(u"") << true << true;
        QTest::newRow("a value missing") << sz(u"n") << Stored{} << false << true;
        QTest::newRow("REG_EXPAND_SZ n") << Stored{true, RegExpandSz, u"n"} << sz(u"n") << false << false;
    }
    void loadAppliesStoredValuesAndWritesNothing()
    {
        QFETCH(Stored, sound);
        QFETCH(Stored, check);
        store(kSound, sound);
        store(kCheck, check);
        const auto before = inode(witness());
        const auto valuesBefore = storedValues();
        start();
        QVERIFY(m_startBoxes.isEmpty());
        QTEST(this->sound(), "soundChecked");
        QTEST(this->check(), "checkChecked");
        QCOMPARE(inode(), before); // no key made, nothing rewritten
        QCOMPARE(storedValues(), valuesBefore);
        // The handlers are attached again: a click saves.
        clickSound();
        QTEST(!this->sound(), "soundChecked");
        QVERIFY(inode() != before);
    }

    void clickWritesBothValuesInOrder()
    {
        start();
        QVERIFY(!QFile::exists(hivePath()));
        clickSound();
        QVERIFY(!sound());
        QCOMPARE(storedValues(), (QStringList{QStringLiteral("play_sound=n"),
                                              QStringLiteral("check_run_notifications_when_minimize_program=y")}));
        QTest::mouseClick(Form1->Checkbox_check_run_notifications_when_minimize_program, Qt::LeftButton);
        QCOMPARE(storedValues(), (QStringList{QStringLiteral("play_sound=n"),
                                              QStringLiteral("check_run_notifications_when_minimize_program=n")}));
        Form1->checkbox_play_sound->setChecked(true); // a change from code is a click too
        QCOMPARE(storedValues(), (QStringList{QStringLiteral("play_sound=y"),
                                              QStringLiteral("check_run_notifications_when_minimize_program=n")}));
        QVERIFY(m_startBoxes.isEmpty());
    }

    void numberAtStartIsReportedAndLaterClicksSave()
    {
        store(kSound, sz(u"n"));
        store(kCheck, Stored{true, RegDword, {}});
        start();
        QCOMPARE(m_startBoxes.size(), 1);
        QCOMPARE(m_startBoxes[0].text,
                 QStringLiteral("Invalid data type for 'check_run_notifications_when_minimize_program'"));
        QCOMPARE(m_startBoxes[0].title, platform::Application::title());
        QCOMPARE(m_startBoxes[0].icon, QMessageBox::Critical);
        QVERIFY(!sound()); // read before the failing value
        QVERIFY(check());  // the form's default
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1));
        BoxWatcher watcher;
        clickSound();
        QVERIFY(watcher.seen.isEmpty());
        QCOMPARE(storedValues(), (QStringList{QStringLiteral("play_sound=y"),
                                              QStringLiteral("check_run_notifications_when_minimize_program=y")}));
    }

    void damagedFileIsReportedAndKeptBySave()
    {
        const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n\"play_sound\"=\"n\"\n";
        QDir().mkpath(QFileInfo(hivePath()).path());
        QFile file(hivePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();
        start();
        QCOMPARE(m_startBoxes.size(), 1);
        QCOMPARE(m_startBoxes[0].text, QStringLiteral("The settings file ") + hivePath()
                                           + QStringLiteral(" is damaged at line 3: a value outside of any key."));
        QVERIFY(sound() && check());
        BoxWatcher watcher;
        clickSound();
        QVERIFY(watcher.seen.isEmpty());
        QCOMPARE(storedValues(), (QStringList{QStringLiteral("play_sound=n"),
                                              QStringLiteral("check_run_notifications_when_minimize_program=y")}));
        const auto kept = QDir(QFileInfo(hivePath()).path()).entryList({QStringLiteral("registry.reg.damaged-*")});
        QCOMPARE(kept.size(), 1);
    }

    void saveOnAFileLeftInAnyState_data()
    {
        QTest::addColumn<SaveScene>("scene");
        const auto hive = [](const QString& folder) { return folder + QStringLiteral("/registry.reg"); };
        QTest::newRow("as left by the last save") << SaveScene{};

        // A copy that hangs while it holds the lock: the wait is bounded, the click reports
        // the failed write, and the file is left alone.
        auto holder = std::make_shared<int>(-1);
        QTest::newRow("lock held by another copy")
            << SaveScene{[holder](const QString& folder) {
                             *holder = ::open(QFile::encodeName(folder + QStringLiteral("/registry.reg.lock")).constData(),
                                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
                             QCOMPARE(::flock(*holder, LOCK_EX), 0);
                         },
                         QStringLiteral("Failed to set data for 'play_sound'"), 0, 0,
                         [](const QString&) { QCOMPARE(storedValues(), savedAs(true, true)); },
                         [holder] { ::close(*holder); }, {}};

        // A named pipe in the file's place (as any file that is not a regular one): read as
        // a file that can't be read, never waited on; the click reports the failed write.
        auto pipe = std::make_shared<QString>();
        QTest::newRow("a named pipe in place of the file")
            << SaveScene{[=](const QString& folder) {
                             *pipe = hive(folder);
                             QVERIFY(QFile::remove(*pipe));
                             QCOMPARE(::mkfifo(QFile::encodeName(*pipe).constData(), 0600), 0);
                         },
                         QStringLiteral("Failed to set data for 'play_sound'"), 1, 0,
                         [=](const QString&) { QVERIFY(QFileInfo(*pipe).exists() && !QFileInfo(*pipe).isFile()); },
                         [=] { QFile::remove(*pipe); }, {}};

        // Damaged since start-up: the user hears of it before anything is set aside; the
        // next click keeps the damaged file under another name and saves.
        const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n\"play_sound\"=\"n\"\n";
        QTest::newRow("damaged while the program runs")
            << SaveScene{[=](const QString& folder) { writeAll(hive(folder), damaged); },
                         QStringLiteral("The settings file %1 is damaged at line 3: a value outside of any key."), 1,
                         0,
                         [=](const QString& folder) {
                             QCOMPARE(readAll(hive(folder)), damaged);
                             QCOMPARE(QDir(folder).entryList({QStringLiteral("*.damaged-*")}).size(), 0);
                         },
                         {},
                         [=](const QString& folder) {
                             const QStringList kept = QDir(folder).entryList({QStringLiteral("registry.reg.damaged-*")});
                             QCOMPARE(kept.size(), 1);
                             QCOMPARE(readAll(folder + u'/' + kept[0]), damaged);
                         }};

        // Temp files of saves killed before their rename are ours and stale; other
        // files that look alike are not.
        const QStringList stale{QStringLiteral("registry.reg.tmp-Ab3xYz"), QStringLiteral("registry.reg.tmp-000000")};
        const QStringList foreign{QStringLiteral("registry.reg.tmp-notours"), QStringLiteral("other.reg.tmp-Ab3xYz"),
                                  QStringLiteral("registry.reg.tmp-short")};
        QTest::newRow("temp files left by a kill")
            << SaveScene{[=](const QString& folder) {
                             for (const QString& name : stale + foreign)
                                 writeAll(folder + u'/' + name, "Windows Registry Editor Version 5.00\r\n");
                         },
                         {}, 1, 1,
                         [=](const QString& folder) {
                             QStringList left = QDir(folder).entryList({QStringLiteral("*.tmp-*")});
                             QStringList expected = foreign;
                             left.sort();
                             expected.sort();
                             QCOMPARE(left, expected);
                         },
                         {}, {}};

        // A file the user keeps elsewhere and links here, with a mode of their choosing:
        // the link stays a link, the file behind it is written and keeps its mode.
        const auto linkKept = [=](const QString& folder) {
            QVERIFY(QFileInfo(hive(folder)).isSymLink());
            QCOMPARE(QFileInfo(hive(folder)).canonicalFilePath(),
                     QFileInfo(folder + QStringLiteral("/../kept/tockly.reg")).canonicalFilePath());
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(hive(folder)).constData(), &st), 0);
            QCOMPARE(st.st_mode & 07777, 0640u);
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.tmp-*")}), QStringList());
        };
        QTest::newRow("a link to a file kept elsewhere, group-readable")
            << SaveScene{[=](const QString& folder) {
                             QVERIFY(QDir().mkpath(folder + QStringLiteral("/../kept")));
                             QVERIFY(QFile::rename(hive(folder), folder + QStringLiteral("/../kept/tockly.reg")));
                             QVERIFY(QFile::link(QStringLiteral("../kept/tockly.reg"), hive(folder)));
                             ::chmod(QFile::encodeName(folder + QStringLiteral("/../kept/tockly.reg")).constData(), 0640);
                         },
                         {}, 1, 1, linkKept, {}, linkKept};
        const auto modeKept = [=](const QString& folder) {
            struct stat st {};
            QCOMPARE(::lstat(QFile::encodeName(hive(folder)).constData(), &st), 0);
            QVERIFY(S_ISREG(st.st_mode));
            QCOMPARE(st.st_mode & 07777, 0604u);
        };
        QTest::newRow("a mode chosen by the user")
            << SaveScene{[=](const QString& folder) { ::chmod(QFile::encodeName(hive(folder)).constData(), 0604); },
                         {}, 1, 1, modeKept, {}, modeKept};
    }
    void saveOnAFileLeftInAnyState()
    {
        QFETCH(SaveScene, scene);
        setLockPatience(std::chrono::milliseconds(100));
        struct Restore {
            ~Restore() { setLockPatience(kDefaultLockPatience); }
        } restore;
        store(kSound, sz(u"y"));
        store(kCheck, sz(u"y"));
        start();
        QVERIFY(m_startBoxes.isEmpty());
        const QString folder = QFileInfo(hivePath()).path();
        if (scene.before)
            scene.before(folder);

        BoxWatcher watcher;
        const FileActivity was = fileActivity();
        clickSound();
        const FileActivity is = fileActivity();
        QStringList messages;
        for (const SeenBox& box : watcher.seen)
            messages << box.text;
        QCOMPARE(messages, scene.message.isEmpty() ? QStringList() : QStringList{QString(scene.message).replace(QStringLiteral("%1"), hivePath())});
        QCOMPARE(is.reads - was.reads, scene.reads);
        QCOMPARE(is.writes - was.writes, scene.writes);
        QVERIFY(!sound()); // the box keeps what the user made of it
        if (scene.message.isEmpty())
            QCOMPARE(storedValues(), savedAs(false, true));
        if (scene.after)
            scene.after(folder);
        if (scene.undo)
            scene.undo();

        // The next click saves, one read and one write, without a word.
        watcher.seen.clear();
        const FileActivity before = fileActivity();
        QTest::mouseClick(Form1->Checkbox_check_run_notifications_when_minimize_program, Qt::LeftButton);
        QCOMPARE(fileActivity().reads - before.reads, 1);
        QCOMPARE(fileActivity().writes - before.writes, 1);
        QVERIFY(watcher.seen.isEmpty());
        QCOMPARE(storedValues(), savedAs(false, false));
        if (scene.afterNext)
            scene.afterNext(folder);
    }

    void namedPipeAtStartIsLeftUnread()
    {
        QVERIFY(QDir().mkpath(QFileInfo(hivePath()).path()));
        QCOMPARE(::mkfifo(QFile::encodeName(hivePath()).constData(), 0600), 0);
        start(); // opening the pipe to read would wait for a writer for ever
        QVERIFY(m_startBoxes.isEmpty()); // as a file that can't be read: the defaults
        QVERIFY(sound());
        QVERIFY(check());
    }

    void failedSaveIsReportedAndTheBoxKeepsItsState()
    {
        start();
        QFile blocker(m_home->path() + QStringLiteral("/tockly")); // the folder can't be made
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        BoxWatcher watcher;
        clickSound();
        QCOMPARE(watcher.seen.size(), 1);
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Failed to set data for 'play_sound'"));
        QVERIFY(!sound());
        QVERIFY(check());
    }
};

TOCKLY_TEST_MAIN(TestSettings)

#include "tst_settings.moc"
