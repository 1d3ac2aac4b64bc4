// The two preferences: loaded once when the main window is made, saved on every click.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/Application.h"
#include "platform/RegistryFileBackend.h"
#include "platform/RegistryHive.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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

} // namespace

Q_DECLARE_METATYPE(Stored)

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
