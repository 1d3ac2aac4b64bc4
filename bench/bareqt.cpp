// The floor for any Qt Widgets program on this machine: a window with one label and
// nothing else, started the same way as the program in the start-up comparison.
//
// Given font files, it registers them and shows its label beside two more, in the faces
// the program's main window draws with (the first file's family at 11 px, 11 px bold and
// 29 px): the floor for that window's text alone.

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QString family;
    for (int i = 1; i < argc; ++i) {
        const QStringList families = QFontDatabase::applicationFontFamilies(
            QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[i])));
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
    }
    QLabel label(QStringLiteral("Tockly benchmark"));
    if (family.isEmpty()) {
        label.show();
        return QApplication::exec();
    }
    QWidget window;
    QFont small(family);
    small.setPixelSize(11);
    small.setStyleStrategy(QFont::NoAntialias); // as the program draws small text
    small.setHintingPreference(QFont::PreferFullHinting);
    window.setFont(small);
    label.setParent(&window);
    QLabel bold(QStringLiteral("Status:"), &window);
    QFont boldFont = small;
    boldFont.setBold(true);
    bold.setFont(boldFont);
    bold.move(0, 20);
    QLabel large(QStringLiteral("Tockly"), &window);
    QFont largeFont(family);
    largeFont.setPixelSize(29);
    large.setFont(largeFont);
    large.move(0, 40);
    window.show();
    return QApplication::exec();
}
