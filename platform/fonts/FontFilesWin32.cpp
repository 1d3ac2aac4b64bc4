// Tahoma is one of Windows' own fonts.

#include "platform/fonts/FontFiles.h"

namespace platform {

QStringList themeFontFiles()
{
    return {};
}

} // namespace platform
