#pragma once
// The fatal stop behind G::Freeze: the stopping flag and the one place that throws the stop.
#include <string>

// True from the first fatal stop of a run until ResetFatalStop; no save is made meanwhile.
bool FatalStopUnderWay();
// Starts a new run in the same process (a restart of the headless driver, a test).
void ResetFatalStop();
// Throws the engine's stop type; nothing after the call runs.
[[noreturn]] void ThrowFatalStop(const std::string& message);
