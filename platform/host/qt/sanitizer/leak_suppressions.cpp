// Compiled into every program that shows windows. The desktop bus library keeps
// one connection buffer until the process ends; the leak checker would fail
// every sanitized run on it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
