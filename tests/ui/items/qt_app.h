#pragma once
// A Qt application without a screen, started once for the tests that need
// the system clipboard or real fonts; the fixtures' fake desktop still
// stands in for the windows.

#include "platform/host/application.h"

#include <cstdlib>
#include <memory>

namespace velto::test {

inline bool start_offscreen_qt()
{
    static std::unique_ptr<host::Desktop> qt = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "velto_tests_ui";
        static char* argv[] = {name, nullptr};
        // The tests' own desktop stays the one the program talks to.
        host::Desktop* before = host::desktop();
        auto made = host::make_qt_desktop(argc, argv);
        host::set_desktop(before);
        return made;
    }();
    return qt != nullptr;
}

} // namespace velto::test
