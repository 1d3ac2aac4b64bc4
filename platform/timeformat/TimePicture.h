#pragma once
// Windows writes a time format as a picture ("h:mm:ss tt", "HH'h'mm"); the program reads
// strftime patterns. Each run of one letter is a field (h and H the hour on 12 and 24
// hours, m minutes, s seconds, t the AM/PM text; doubled, padded to two digits); text in
// quotes is literal, and so is every other character; '' is a quote, in quotes or out.

#include <QString>

namespace platform {

// "h:mm:ss tt" as "%-I:%M:%S %p"; a '%' of the picture as "%%".
QString patternOfTimePicture(const QString& picture);

} // namespace platform
