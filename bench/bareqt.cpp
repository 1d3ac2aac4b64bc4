// The floor for any Qt Widgets program on this machine: a window with one label and
// nothing else, started the same way as the program in the start-up comparison.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Tockly benchmark"));
    label.show();
    return QApplication::exec();
}
