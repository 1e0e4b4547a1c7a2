#include "client/ClientApp.h"

int main()
{
    // Command-line arguments have no effect.
    ClientApp app;
    app.run();
    return 0;
}
