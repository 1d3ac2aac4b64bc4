// Tockly: a desktop reminder. The command line is not read.

#include "Startup.h"
#include "platform/Application.h"

int main(int argc, char** argv)
{
    platform::Application application(argc, argv);
    return app::run(application);
}
