// What the About box shows of this run: where its guide, settings.ini and error.log are.
#pragma once
#include <string>

struct AboutFacts {
    std::string guide;
    std::string settings;
    std::string errorLog;
};
