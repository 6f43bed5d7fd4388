#pragma once
// One headless run of the game with the dev stack's settings (VEYRA_SETTINGS): its standard output.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/App.h"

inline std::string PlayHeadless(const App::Options& options) {
    App app;
    std::string error;
    EXPECT_TRUE(app.Build(options, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(app.Run(out, err), 0) << err.str();
    return out.str();
}
