// What the Windows back ends take from Windows itself: the pictures, icons and chime are
// resources of the program file, read in place; the check boxes write the registry
// values; the clock writes the time exactly as Windows' own formatter does.

#include "support/BoxWatcher.h"
#include "support/TestMain.h"

#include "app/Startup.h"
#include "main_window/Unit1.h"
#include "platform/resources/Resources.h"
#include "platform/timeformat/TimeFormat.h"

#include <QCheckBox>
#include <QtTest>

#include <windows.h>

namespace {

// Gives "(none)" for a missing value, and also for one that isn't REG_SZ or doesn't fit the
// buffer. A comparison with "y" or "n" therefore checks the type as well as the text.
QString registryValue(const wchar_t* name)
{
    wchar_t data[64] = {};
    // Counted in bytes: 64 characters of 2 bytes less one character leaves 126. The last character
    // keeps the zero from its initializer, so the text always ends inside the buffer.
    DWORD size = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, L"software\\tockly_3_en", name, RRF_RT_REG_SZ, &type, data, &size)
        != ERROR_SUCCESS)
        return QStringLiteral("(none)");
    return QString::fromWCharArray(data);
}

} // namespace

// The cases share no members and can run in any order. The one for the check boxes works on the
// current user's real registry key and deletes it before and after, so settings stored there don't
// survive a run.
class TestWin32 : public QObject {
    Q_OBJECT
private slots:
    void assetsAreResourcesOfTheProgramFile_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("carried"); // the name in the program file
        // A name ending in "@2x" is carried in the program file with "_2X" instead, and
        // findResource has to make that change itself.
        QTest::newRow("chime") << "WAVE" << "WAV_TRIPLE_BEEP" << "WAV_TRIPLE_BEEP";
        QTest::newRow("header picture") << "PNG" << "PNG_TOP_BG" << "PNG_TOP_BG";
        QTest::newRow("header picture, dense screens") << "PNG" << "PNG_TOP_BG@2x" << "PNG_TOP_BG_2X";
    }
    void assetsAreResourcesOfTheProgramFile()
    {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, carried);
        HRSRC found = FindResourceW(nullptr, reinterpret_cast<LPCWSTR>(carried.utf16()),
                                    reinterpret_cast<LPCWSTR>(type.utf16()));
        QVERIFY(found);
        // Gives the address of the data inside the loaded program, which stays valid while the
        // program runs and needs no release. That makes it a fixed point to compare the returned
        // bytes with.
        const void* image = LockResource(LoadResource(nullptr, found));
        QVERIFY(image);
        const std::optional<QByteArray> bytes = platform::findResource(type, name);
        QVERIFY(bytes);
        // Read in place, not copied: the player may read the chime after the call.
        QCOMPARE(static_cast<const void*>(bytes->constData()), image);
        // The length must be the resource's own, with no terminating zero counted.
        QCOMPARE(bytes->size(), qsizetype(SizeofResource(nullptr, found)));
    }

    void chimeHasItsSize()
    {
        const std::optional<QByteArray> wave = platform::findResource(QStringLiteral("WAVE"), QStringLiteral("WAV_TRIPLE_BEEP"));
        QVERIFY(wave);
        // Pins the exact sound: replacing the chime means changing this number too.
        QCOMPARE(wave->size(), 39702);
        QVERIFY(wave->startsWith("RIFF"));
    }

    void iconGroupsReadAsIconFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("program icon") << "MAINICON";
        QTest::newRow("program icon, large") << "MAINICON@2x";
        QTest::newRow("tray icon") << "TRAYICON";
        QTest::newRow("tray icon, sizes") << "TRAYICON_SIZES";
    }
    void iconGroupsReadAsIconFiles()
    {
        QFETCH(QString, name);
        // Works on a copy because replace changes the string in place, and findImages must still
        // be given the name with "@2x".
        const QString carried = QString(name).replace(QLatin1String("@2x"), QLatin1String("_2X"));
        HRSRC group = FindResourceW(nullptr, reinterpret_cast<LPCWSTR>(carried.utf16()), RT_GROUP_ICON);
        QVERIFY(group);
        const auto* directory = static_cast<const uchar*>(LockResource(LoadResource(nullptr, group)));
        // The group starts with three 16-bit numbers, low byte first, and the third is the count
        // of images. Bytes 3 and 0 give 3 | 0 << 8 = 3.
        const int count = directory[4] | directory[5] << 8;
        const QList<QImage> images = platform::findImages(QStringLiteral("ICON"), name, "ICO");
        QCOMPARE(images.size(), count);
        for (int i = 0; i < count; ++i) {
            // The entries follow the 6-byte header and take 14 bytes each, so the third one (i =
            // 2) starts at 6 + 28 = 34. An icon file on disk uses 16 bytes per entry.
            const uchar* entry = directory + 6 + i * 14;
            // The width is stored in one byte, where 0 stands for 256. Widths are compared by
            // index, so the images must also come in the directory's order.
            const int width = entry[0] ? entry[0] : 256;
            QCOMPARE(images[i].width(), width);
            QVERIFY(!images[i].isNull());
        }
    }

    void missingResourceIsNone()
    {
        QVERIFY(!platform::findResource(QStringLiteral("WAVE"), QStringLiteral("NO_SUCH_SOUND")));
        QVERIFY(platform::findImages(QStringLiteral("ICON"), QStringLiteral("NO_SUCH_ICON"), "ICO").isEmpty());
    }

    void checkBoxesWriteTheRegistry()
    {
        // Starts from no stored values, so that both boxes must come up checked by default. The
        // result is ignored because the key may not exist.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"software\\tockly_3_en");
        BoxWatcher watcher;
        app::createForms();
        QVERIFY(watcher.seen.isEmpty());
        QCOMPARE(registryValue(L"play_sound"), QStringLiteral("(none)")); // loading writes nothing
        QCheckBox* sound = Form1->checkbox_play_sound;
        QCheckBox* check = Form1->Checkbox_check_run_notifications_when_minimize_program;
        QVERIFY(sound->isChecked() && check->isChecked());
        // A real mouse click takes the same way as a user's, including the handler that writes the
        // value.
        QTest::mouseClick(sound, Qt::LeftButton);
        QCOMPARE(registryValue(L"play_sound"), QStringLiteral("n"));
        QTest::mouseClick(check, Qt::LeftButton);
        QCOMPARE(registryValue(L"check_run_notifications_when_minimize_program"), QStringLiteral("n"));
        QTest::mouseClick(sound, Qt::LeftButton);
        QCOMPARE(registryValue(L"play_sound"), QStringLiteral("y"));
        // The stored values are now "y" for the sound and "n" for the question. The forms are
        // destroyed before new ones are made, so the unchecked box below can't be a leftover of
        // the old ones.
        app::destroyForms();

        // The next start reads them back.
        app::createForms();
        QVERIFY(Form1->checkbox_play_sound->isChecked());
        QVERIFY(!Form1->Checkbox_check_run_notifications_when_minimize_program->isChecked());
        app::destroyForms();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"software\\tockly_3_en");
    }

    void clockWritesAsWindowsDoes()
    {
        platform::TimeFormatter::reload();
        // Midnight and noon are where a 12-hour clock writes 12, 9:05:07 shows whether leading
        // zeros are kept, and 21:30:45 needs the afternoon mark or the 24-hour form.
        for (const QTime& time : {QTime(0, 0, 0), QTime(9, 5, 7), QTime(12, 0, 0), QTime(21, 30, 45)}) {
            SYSTEMTIME st = {};
            st.wYear = 2026;
            st.wMonth = 12;
            st.wDay = 17;
            st.wHour = WORD(time.hour());
            st.wMinute = WORD(time.minute());
            st.wSecond = WORD(time.second());
            wchar_t windows[64];
            // No flags and no picture of its own, so Windows uses the user's format. The count
            // returned includes the terminating zero: "21:30:45" gives 9, hence n - 1 below.
            const int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, windows, 64);
            QVERIFY(n > 0);
            QCOMPARE(platform::TimeFormatter::format(time), QString::fromWCharArray(windows, n - 1));
        }
    }
};

TOCKLY_TEST_MAIN(TestWin32)
#include "tst_win32.moc"
