#pragma once
// Font files the program registers itself, and what their tables say, read from the file
// so that asking does not load the font (loading one costs about as much as a window).

#include <QByteArray>
#include <QStringList>

#include <optional>

class QFont;
class QIODevice;

namespace platform {

// The table `tag` ("gasp", "OS/2"...) of a TrueType or OpenType file; empty where the file
// has none or is not such a file.
QByteArray fontFileTable(QIODevice& file, const char* tag);

// Registers the files with the toolkit and keeps their faces' tables for the questions below.
void addFontFiles(const QStringList& paths);

// The 'gasp' table of the registered face the toolkit would draw the font with; nothing
// where no registered file has the font's family.
std::optional<QByteArray> registeredGasp(const QFont& font);

} // namespace platform
