// The registry accessor on the hive file: the shared table of accessor cases, and what
// the file itself must guarantee (format, foreign content, damage, permissions, two
// copies saving at once).

#include "platform/registry/RegistryFileBackend.h"
#include "platform/registry/RegistryHive.h"
#include "windows/AccessorCases.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform::registry;

namespace {

// Checks the registry accessor against a real hive file in a temporary configuration folder. Most
// tests save through an Accessor in a scope of its own and read the file after that scope ends,
// because written values are held back until the key is closed. The file is then judged as raw
// bytes, or as a parsed Hive where encoding and line ends may differ. For the test with two
// copies, this executable starts itself twice, and main turns to saveRounds instead of running the
// tests.
const std::u16string kProgramKey = u"software\\tockly_3_en";
const QString kSaveRounds = QStringLiteral("--save-rounds");

// A missing or unreadable file gives the same empty array as an empty file, so a comparison proves
// something about the file only when the expected bytes are not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper alone: the test is marked as failed, but its caller
// carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // After a reset there is only the temporary root, so the hive's own folder has to be made
    // before a file can be put there.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// UTF-16LE with byte-order mark, as a registry export is stored.
QByteArray exportBytes(const QString& text)
{
    // The explicit length keeps the array to the two mark bytes. Each code unit follows with its
    // low byte first, so 'y' (0x79) becomes 79 00.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Broken bytes cause a warning, not a failure: the hive is returned as the parser left it, and the
// caller's later comparisons have to catch the difference. A test about damage must call
// Hive::parse itself.
Hive parsed(const QByteArray& bytes)
{
    Hive hive;
    ParseError error;
    if (!hive.parse(bytes.toStdString(), error))
        qWarning("hive does not parse: line %d: %s", error.line, error.reason.c_str());
    return hive;
}

std::u16string text(const Hive& hive, const std::u16string& key, const std::u16string& name)
{
    const auto* v = hive.find(u"HKEY_CURRENT_USER\\" + key, name);
    if (!v || v->value.type != RegSz || v->value.data.size() < 2)
        return u"<none>";
    auto data = v->value.data;
    // Drops the two-byte terminator, which is not compared with zero first: "y" is stored as 79 00
    // 00 00, is cut to 79 00 and reads as one character.
    data.resize(data.size() - 2);
    std::u16string out;
    for (std::size_t i = 0; i + 1 < data.size(); i += 2)
        out.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    return out;
}

// Helper mode: one copy of the program saving its two values again and again, plus a
// value of its own each round, so that a lost update shows.
int saveRounds(const QString& id, const QString& state, int rounds)
{
    // An Error must not leave the helper process as an uncaught exception. It becomes exit code 1
    // and a line on stderr, both of which the parent test looks at.
    try {
        for (int round = 0; round < rounds; ++round) {
            // A new accessor per round means that a round's values are saved before the next round
            // starts, which gives the two processes many chances to interleave.
            Accessor registry;
            registry.OpenKey(kProgramKey, true);
            registry.WriteString(u"play_sound", state.toStdU16String());
            registry.WriteString(u"check_run_notifications_when_minimize_program", state.toStdU16String());
            // The id gives each process a key of its own, so a missing round value can't be
            // explained by the other copy overwriting it. The two values above are shared and may
            // be overwritten.
            registry.OpenKey(u"software\\tockly_cases\\" + id.toStdU16String(), true);
            registry.WriteString(u"round" + QString::number(round).toStdU16String(), u"done");
        }
    } catch (const Error& error) {
        fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

// The hive file in a private folder per case.
class FileFixture : public accessor_cases::Fixture {
public:
    // The new folder is made before the old one is deleted, so the two paths differ. The hive path
    // follows XDG_CONFIG_HOME, which therefore has to be set again here.
    void reset() override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit());
    }
    std::unique_ptr<Backend> backend() override { return makeBackend(); }
    // Call this before anything is saved: once the folder exists, it can't be opened as a file and
    // the helper's QVERIFY fails.
    void blockWrites() override
    {
        // The hive's folder can't be made: a file stands in its place. (Permissions
        // would not stop root, who runs these tests on CI.)
        writeFile(m_dir->path() + QStringLiteral("/tockly"), "in the way");
    }
    // Worked out at each call, because reset moves the hive to another folder.
    QString hive() const { return QString::fromStdString(hiveFilePath()); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace

class TestRegistry : public QObject {
    Q_OBJECT
private:
    FileFixture m_fixture;
    QString hive() const { return m_fixture.hive(); }

private slots:
    // Qt Test runs this before every data row as well as every plain test, so no row sees a file
    // left by another.
    void init() { m_fixture.reset(); }

    // A row carries just an index, and the test calls cases() again to look it up. That list must
    // therefore have the same order on every call.
    void accessorCases_data()
    {
        QTest::addColumn<int>("index");
        const auto all = accessor_cases::cases();
        for (std::size_t i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name.c_str()) << int(i);
    }
    // The shared cases report failure by throwing, since they do not use Qt Test's macros here.
    // Both exception types are turned into QFAIL, so one bad case doesn't end the whole run.
    void accessorCases()
    {
        QFETCH(int, index);
        try {
            accessor_cases::cases()[std::size_t(index)].run(m_fixture);
        } catch (const accessor_cases::Failure& failure) {
            QFAIL(failure.what.c_str());
        } catch (const Error& error) {
            QFAIL(qPrintable(QStringLiteral("unexpected error: ") + QString::fromUtf8(error.what())));
        }
    }

    void fileIsAStandardExportWithFolderAndFileForThisUserOnly()
    {
        QVERIFY(!QFile::exists(hive()));
        {
            // Opening without the create flag must return false and leave the disk alone. The
            // scope ends before the folder check, so closing the accessor is covered too.
            Accessor registry;
            QVERIFY(!registry.OpenKey(kProgramKey, false));
        }
        QVERIFY2(!QFileInfo::exists(QFileInfo(hive()).path()), "loading made the folder");
        {
            Accessor registry;
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(u"play_sound", u"y");
            registry.WriteString(u"check_run_notifications_when_minimize_program", u"n");
        }
        // Comparing whole bytes fixes the encoding, the CRLF line ends, the order of the values as
        // written and the blank line after the key.
        QCOMPARE(readFile(hive()), exportBytes(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                                              "[HKEY_CURRENT_USER\\software\\tockly_3_en]\r\n"
                                                              "\"play_sound\"=\"y\"\r\n"
                                                              "\"check_run_notifications_when_minimize_program\"=\"n\"\r\n"
                                                              "\r\n")));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(hive()).path()).constData(), &st), 0);
        // st_mode also holds the file type, so the mask leaves just the permission bits to
        // compare.
        QCOMPARE(st.st_mode & 0777, 0700u);
        QCOMPARE(::stat(QFile::encodeName(hive()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // The lock file stays after a save, but no temporary file may. entryList sorts by name,
        // which makes the expected order dependable.
        const auto left = QDir(QFileInfo(hive()).path()).entryList(QDir::Files);
        QCOMPARE(left, (QStringList{QStringLiteral("registry.reg"), QStringLiteral("registry.reg.lock")}));
    }

    void foreignKeysValuesAndCommentsSurviveASave()
    {
        // Written by hand: UTF-8, LF line ends, another case for our key, a wrapped list.
        const QByteArray before = "Windows Registry Editor Version 5.00\n"
                                  "; kept by hand\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                  "\"colour\"=\"gr\xC3\xBCn\"\n"
                                  "\"list\"=hex(7):61,00,00,00,\\\n"
                                  "  00,00\n"
                                  "@=dword:0000002a\n"
                                  "\n"
                                  "[HKEY_CURRENT_USER\\SOFTWARE\\Tockly_3_EN]\n"
                                  "; mine\n"
                                  "\"PLAY_SOUND\"=\"n\"\n"
                                  "\"extra\"=hex:01,02\n"
                                  "\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Elsewhere]\n"
                                  "\"x\"=hex(2):6e,00,00,00\n";
        writeFile(hive(), before);
        {
            Accessor registry;
            // The file spells the key as SOFTWARE\Tockly_3_EN and the value as PLAY_SOUND, so this
            // open and the read after it succeed only if names are matched without regard to case.
            QVERIFY(registry.OpenKey(kProgramKey, false));
            QVERIFY(registry.ReadString(u"play_sound") == u"n");
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(u"play_sound", u"y");
            registry.WriteString(u"check_run_notifications_when_minimize_program", u"y");
        }
        const Hive old = parsed(before);
        const Hive now = parsed(readFile(hive()));
        // An equal count shows that the save went into the existing key and did not add a second
        // one in our own spelling.
        QCOMPARE(now.keys().size(), old.keys().size());
        for (std::size_t k = 0; k < old.keys().size(); ++k) {
            const auto& was = old.keys()[k];
            const auto& is = now.keys()[k];
            QVERIFY(was.path == is.path); // order and spelling kept
            // Walks the old entries, so the value newly added to our key is no difference, while
            // an old entry that moved or vanished is.
            for (std::size_t e = 0; e < was.entries.size(); ++e) {
                if (const auto* v = std::get_if<HiveValue>(&was.entries[e]); v && v->name == u"PLAY_SOUND")
                    continue;
                // The size check comes first because it guards the access. Equal variant indexes
                // mean that a value is still a value and a comment still a comment, which the
                // std::get calls below rely on.
                QVERIFY(e < is.entries.size() && was.entries[e].index() == is.entries[e].index());
                if (const auto* v = std::get_if<HiveValue>(&was.entries[e])) {
                    const auto& w = std::get<HiveValue>(is.entries[e]);
                    QVERIFY(v->name == w.name && v->value == w.value);
                } else {
                    QVERIFY(std::get<HiveComment>(was.entries[e]).text == std::get<HiveComment>(is.entries[e]).text);
                }
            }
        }
        QVERIFY(text(now, kProgramKey, u"play_sound") == u"y");
        QVERIFY(text(now, kProgramKey, u"check_run_notifications_when_minimize_program") == u"y");
        // The hand-written file was UTF-8 but is saved as UTF-16. mid(2) cuts off the byte-order
        // mark, which can't occur in the middle of the file.
        QVERIFY(readFile(hive()).contains(exportBytes(QStringLiteral("; kept by hand")).mid(2)));
    }

    void damagedFileIsReportedAndKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("line");
        const QByteArray head = "Windows Registry Editor Version 5.00\n\n";
        QTest::newRow("not an export") << QByteArray("[settings]\nplay_sound=y\n") << 1;
        QTest::newRow("older format") << QByteArray("REGEDIT4\n") << 1;
        QTest::newRow("value outside a key") << head + "\"play_sound\"=\"y\"\n" << 3;
        QTest::newRow("key without bracket") << head + "[HKEY_CURRENT_USER\\software\n" << 3;
        QTest::newRow("unknown root") << head + "[HKEY_NOWHERE\\software]\n" << 3;
        QTest::newRow("empty key name") << head + "[HKEY_CURRENT_USER\\\\x]\n" << 3;
        QTest::newRow("open quote") << head + "[HKEY_CURRENT_USER\\a]\n\"play_sound\"=\"y\n" << 4;
        QTest::newRow("unknown escape") << head + "[HKEY_CURRENT_USER\\a]\n\"v\"=\"a\\n\"\n" << 4;
        QTest::newRow("bad hex") << head + "[HKEY_CURRENT_USER\\a]\n\"v\"=hex:01,xyz\n" << 4;
        QTest::newRow("long dword") << head + "[HKEY_CURRENT_USER\\a]\n\"v\"=dword:123456789\n" << 4;
        QTest::newRow("continued at the end") << head + "[HKEY_CURRENT_USER\\a]\n\"v\"=hex:01,\\\n" << 4;
        QTest::newRow("deletion") << head + "[-HKEY_CURRENT_USER\\a]\n" << 3;
        // C3 opens a two-byte sequence, but 28 is not a continuation byte.
        QTest::newRow("invalid UTF-8") << head + "[HKEY_CURRENT_USER\\a]\n\"v\"=\"\xC3\x28\"\n" << 4;
        QTest::newRow("odd UTF-16") << exportBytes(QString::fromLatin1(head)) + "x" << 3;
    }
    void damagedFileIsReportedAndKept()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, line);
        writeFile(hive(), content);
        {
            Accessor registry;
            // The damage shows when the key is opened, before any value is read. The reason is
            // taken from parsing the same bytes directly, so this test fixes the message's frame
            // and the line, but not the parser's wording.
            accessor_cases::expectError(
                [&] { registry.OpenKey(kProgramKey, false); },
                "The settings file " + hiveFilePath() + " is damaged at line " + std::to_string(line) + ": "
                    + [&] {
                          Hive h;
                          ParseError e;
                          h.parse(content.toStdString(), e);
                          return e.reason;
                      }());
        }
        QCOMPARE(readFile(hive()), content); // loading changes nothing

        {
            // With the damage reported above, opening for writing goes through, and the save must
            // set the old file aside before it puts a new one in its place.
            Accessor registry;
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(u"play_sound", u"n");
        }
        const auto kept = QDir(QFileInfo(hive()).path())
                              .entryList({QStringLiteral("registry.reg") + QLatin1String(kDamagedSuffix) + "*"});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(QFileInfo(hive()).path() + "/" + kept.first()), content);
        QVERIFY(text(parsed(readFile(hive())), kProgramKey, u"play_sound") == u"n");
    }

    // Whatever the bytes, parsing ends with a hive or an error at a line of the file,
    // and a hive that parsed writes out to a file that parses to the same hive.
    void parserSurvivesAnyContent()
    {
        // The seed holds a comment, a key, plain and escaped strings, a default value, a dword and
        // a wrapped list, so small edits land in many branches of the parser.
        const std::string seed = "Windows Registry Editor Version 5.00\r\n\r\n; c\r\n"
                                 "[HKEY_CURRENT_USER\\software\\tockly_3_en]\r\n\"play_sound\"=\"y\"\r\n"
                                 "@=dword:00000001\r\n\"b\"=hex:01,02,\\\r\n  03\r\n\"e\"=hex(2):6e,00,00,00\r\n"
                                 "\"q\\\"\\\\\"=\"a\\\"b\"\r\n";
        const std::string alphabet = "[]\"\\=@:,;-()\r\n hexdword0123456789abcdef\xFF\xFE\xC3\x00";
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 4000; ++round) {
            // Odd rounds use the seed as single bytes; even rounds widen it to UTF-16LE behind a
            // byte-order mark. Adding a zero byte is enough for that because the seed is pure
            // ASCII.
            std::string bytes = round % 2 ? seed : std::string("\xFF\xFE") + [&] {
                std::string wide;
                for (char c : seed) {
                    wide.push_back(c);
                    wide.push_back('\0');
                }
                return wide;
            }();
            // bounded(6) yields 0 to 5, so a round makes one to six edits.
            const int edits = 1 + int(random->bounded(6));
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const auto at = std::size_t(random->bounded(int(bytes.size())));
                const char c = alphabet[std::size_t(random->bounded(int(alphabet.size())))];
                switch (random->bounded(3)) {
                case 0:
                    bytes[at] = c;
                    break;
                case 1:
                    bytes.insert(bytes.begin() + std::ptrdiff_t(at), c);
                    break;
                default:
                    // Removes 0 to 7 bytes, fewer near the end. An odd number puts the UTF-16 code
                    // units after it out of step.
                    bytes.erase(at, std::size_t(random->bounded(8)));
                }
            }
            Hive hive;
            ParseError error;
            if (!hive.parse(bytes, error)) {
                // Lines count from 1, and text after the last line end is a line too: "a\nb" has
                // one line end, so 2 is the highest line allowed.
                QVERIFY2(error.line >= 1 && error.line <= int(std::count(bytes.begin(), bytes.end(), '\n')) + 1,
                         QByteArray::number(error.line).constData());
                QVERIFY(!error.reason.empty());
                continue;
            }
            // The input itself is no yardstick, since its encoding and layout may change on
            // writing. What must hold is that the written form parses and writes out unchanged.
            const auto written = hive.serialise();
            Hive again;
            QVERIFY2(again.parse(written, error), error.reason.c_str());
            QCOMPARE(again.serialise(), written);
        }
    }

    void readOnlyFolderFailsTheWriteAndKeepsTheFile()
    {
        if (::geteuid() == 0)
            QSKIP("permissions do not stop root");
        {
            Accessor registry;
            QVERIFY(registry.OpenKey(kProgramKey, true));
            registry.WriteString(u"play_sound", u"y");
        }
        // Taken after the first save and before the folder is made read-only, so it holds "y" for
        // play_sound and no second value.
        const auto before = readFile(hive());
        const auto folder = QFile::encodeName(QFileInfo(hive()).path());
        ::chmod(folder.constData(), 0500);
        // Closed by hand further down, because the failure has to reach expectError as an
        // exception, which a destructor, noexcept by default, can't deliver.
        Accessor registry;
        QVERIFY(registry.OpenKey(kProgramKey, true)); // exists: opening writes nothing
        registry.WriteString(u"play_sound", u"n");     // kept back until the key is closed
        registry.WriteString(u"check_run_notifications_when_minimize_program", u"n");
        // Two values are waiting, and the message names the first of them.
        accessor_cases::expectError([&] { registry.CloseKey(); }, "Failed to set data for 'play_sound'");
        ::chmod(folder.constData(), 0700);
        QCOMPARE(readFile(hive()), before);
    }

    void twoCopiesSavingAtOnceLoseNothing()
    {
        const QByteArray foreign = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\software\\other]\n"
                                   "\"keep\"=\"me\"\n\"bytes\"=hex:00,ff\n";
        // Gives the saves a key that neither process writes, to show that they keep what they
        // merely read.
        writeFile(hive(), foreign);
        constexpr int kRounds = 60;
        QProcess first, second;
        const auto program = QCoreApplication::applicationFilePath();
        // With the program name these make argc 5, the count main tests for. The child inherits
        // XDG_CONFIG_HOME from init, so both copies work on the same hive.
        first.start(program, {kSaveRounds, QStringLiteral("a"), QStringLiteral("y"), QString::number(kRounds)});
        second.start(program, {kSaveRounds, QStringLiteral("b"), QStringLiteral("n"), QString::number(kRounds)});
        for (QProcess* p : {&first, &second}) {
            QVERIFY(p->waitForFinished(100000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0, p->readAllStandardError());
        }
        Hive result;
        ParseError error;
        // Parsed here and not through the helper, so a half-written file fails the test with the
        // parser's reason.
        QVERIFY2(result.parse(readFile(hive()).toStdString(), error), error.reason.c_str());
        // Each value holds one copy's state: the last to write it wins, as in the registry.
        for (const auto* name : {u"play_sound", u"check_run_notifications_when_minimize_program"}) {
            const auto value = text(result, kProgramKey, name);
            QVERIFY(value == u"y" || value == u"n");
        }
        const Hive old = parsed(foreign);
        for (const auto* name : {u"keep", u"bytes"})
            QVERIFY(result.find(u"HKEY_CURRENT_USER\\software\\other", name)->value
                    == old.find(u"HKEY_CURRENT_USER\\software\\other", name)->value);
        // Two copies with 60 rounds each: all 120 values must be there. A save based on an
        // outdated reading of the file would drop some of the other copy's.
        for (const auto* id : {u"a", u"b"})
            for (int round = 0; round < kRounds; ++round)
                QVERIFY2(text(result, u"software\\tockly_cases\\" + std::u16string(id),
                              u"round" + QString::number(round).toStdU16String())
                             == u"done",
                         "a save of the other copy was lost");
    }
};

int main(int argc, char** argv)
{
    // Checked before Qt Test sees the arguments, which it would otherwise try to read as its own
    // options.
    if (argc == 5 && QString::fromLocal8Bit(argv[1]) == kSaveRounds)
        return saveRounds(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), atoi(argv[4]));
    // Needed by applicationFilePath and QProcess in the test with two copies.
    QCoreApplication app(argc, argv);
    TestRegistry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_registry.moc"
