// Entry point of Merivane DGPS.
#include "app/AppObject.h"
#include "app/MerivaneApplication.h"
#include "ui/FileTypes.h"
#include "ui/QtPrompts.h"

int main(int argc, char *argv[])
{
    FileTypes1::initialize();
    FileTypes::initialize();

    MerivaneApplication qapp(argc, argv);
    QtPrompts prompts;
    Prompts::install(&prompts);

    // The inner block destroys app while the prompts are still installed, before they are removed
    // and before qapp goes away.
    int rc = 0;
    {
        AppObject app;
        app.start();
        rc = qapp.exec();
        app.shutdown();
    }
    Prompts::install(nullptr);
    return rc;
}
